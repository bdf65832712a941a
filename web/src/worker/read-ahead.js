// A bank's bytes read from its file ahead of need, kept for the reads that
// follow. A browser's read of a file costs about a millisecond however few
// bytes it gives: the core's reads of 64 KiB, each a read of the file,
// listed a bank of 2 MB in 50 ms, where one read of it all takes 10. So a
// small read that follows on from the last reads on as far again as is
// kept, at least FIRST and at most LARGEST. A read that does not follow on
// (a record of a bank whose records lie in any order, a sample heard out of
// the middle) reads what it asks: a megabyte around it would cost more
// than it saves. A bank's first read, of its header, reads on as far as
// LARGEST: its listing reads on from there. A read of FIRST or more (a
// piece of a file being saved) reads what it asks, until the reads have
// run on far enough for a stream.
//
// Reads that go on following on past STREAM_AFTER (a zip, a save, a long
// sample decoded) read the bank on as a stream instead, which the browser
// fills while the core works on what came before: up to AHEAD bytes ahead
// of the last read, the bytes behind it let go. The stream is reads of
// pieces growing to PIECE, IN_FLIGHT of them under way at once: a browser
// fills several reads of a file side by side, where one stream of the file
// waits on each handover. Firefox zips a bank of large samples in under
// three quarters of the time so. Chromium takes about as long either way,
// its own threads' work on the reads bounding it on two cores.
const FIRST = 1 << 20;
const GAP = 1 << 20;
const LARGEST = 32 << 20;
const STREAM_AFTER = 8 << 20;
const PIECE = 16 << 20;
const IN_FLIGHT = 4;
const AHEAD = IN_FLIGHT * PIECE;

export class ReadAhead {
  bank = null;
  chunks = []; // { start, bytes }, one after another without a gap
  stream = null; // { ended, wake, resume, position } while one reads on
  run = 0; // bytes read one after another, up to the end of those kept

  get start() {
    return this.chunks.length ? this.chunks[0].start : 0;
  }

  get end() {
    const last = this.chunks.at(-1);
    return last ? last.start + last.bytes.length : 0;
  }

  // Copies bytes `position` to `end` of `bank` into `target`, where they
  // are held: whether they were.
  copyInto(bank, position, end, target) {
    if (bank !== this.bank || position < this.start || end > this.end) return false;
    for (const { start, bytes } of this.chunks) {
      if (start >= end) break;
      const from = Math.max(position, start);
      const to = Math.min(end, start + bytes.length);
      if (from < to) target.set(bytes.subarray(from - start, to - start), from - position);
    }
    if (this.stream) this.moveOn(position);
    return true;
  }

  // Whether a read from `position` follows on from what is kept: from
  // inside it, or from a little past its end, where reading the bytes
  // between costs less than a read of its own (records checked in the
  // order they lie, with other samples' records between them).
  followsOn(bank, position) {
    return bank === this.bank && position >= this.start && position <= this.end + GAP;
  }

  // Where a read that must get bytes from `position` on starts: at the
  // end of what is kept, where it follows on from a little past it.
  readFrom(bank, position) {
    return this.followsOn(bank, position) && position > this.end ? this.end : position;
  }

  // Whether reads of `bank` from `position` on should come from a stream:
  // they have followed on as far as STREAM_AFTER, or a stream is under way.
  streams(bank, position) {
    if (!this.followsOn(bank, position)) return false;
    return this.stream !== null || this.run >= STREAM_AFTER;
  }

  // Where a read of `position` to `end`, in a file of `size` bytes,
  // should end: further on than asked.
  extent(bank, position, end, size) {
    let reach = 0;
    if (position === 0) reach = LARGEST;
    else if (end - position < FIRST && this.followsOn(bank, position))
      reach = Math.min(Math.max((this.end - this.start) * 2, FIRST), LARGEST);
    return Math.min(size, Math.max(end, position + reach));
  }

  // Keeps `bytes`, read from `position` of `bank`.
  keep(bank, position, bytes) {
    // The run goes on from `position`, where the bytes kept overlap these.
    const before = this.followsOn(bank, position) ? this.run - (this.end - position) : 0;
    this.forget();
    this.bank = bank;
    this.chunks = [{ start: position, bytes }];
    this.run = before + bytes.length;
  }

  // Bytes `position` to `end` of `bank`, once the stream has brought them
  // (started here from what is held, reading `source`: its `size`, and
  // `read(start, end)`, a Promise of those bytes or of null where the read
  // failed); resolves to false where it failed or ended first.
  async whenHeld(bank, position, end, source) {
    if (!this.stream) this.readOn(source);
    const stream = this.stream;
    this.moveOn(position);
    while (this.stream === stream && this.end < end && !stream.ended)
      await new Promise((resolve) => (stream.wake = resolve));
    return this.stream === stream && this.bank === bank && this.end >= end;
  }

  // Reads on from the end of what is kept.
  readOn({ size, read }) {
    const stream = { ended: false, wake: null, resume: null, position: this.end };
    this.stream = stream;
    const pump = async () => {
      const reads = [];
      let asked = this.end;
      let piece = FIRST; // the first bytes soon, for a sound that plays as it is read
      while (this.stream === stream) {
        while (reads.length < IN_FLIGHT && asked < size && asked - stream.position < AHEAD) {
          const to = Math.min(size, asked + piece);
          piece = Math.min(piece * 2, PIECE);
          const bytes = read(asked, to);
          bytes.catch(() => {}); // one that fails is reported where it is awaited
          reads.push({ bytes, length: to - asked });
          asked = to;
        }
        if (reads.length === 0) {
          if (asked >= size) break;
          await new Promise((resolve) => (stream.resume = resolve));
          continue;
        }
        const next = reads.shift();
        const bytes = await next.bytes;
        // A file cut short since it was opened reads short in Firefox,
        // where Chromium fails: either way the reads stop there.
        if (this.stream !== stream || bytes?.length !== next.length) break;
        this.chunks.push({ start: this.end, bytes });
        stream.wake?.();
      }
    };
    pump()
      .catch(() => {})
      .finally(() => {
        stream.ended = true;
        stream.wake?.();
      });
  }

  // The reads have come to `position`: what lies wholly behind it goes,
  // and the stream may read on.
  moveOn(position) {
    const stream = this.stream;
    stream.position = Math.max(stream.position, position);
    while (this.chunks.length > 1 && this.chunks[0].start + this.chunks[0].bytes.length <= position)
      this.chunks.shift();
    stream.resume?.();
    stream.resume = null;
  }

  // Lets go of what is kept (of `bank` only, where one is named).
  forget(bank = this.bank) {
    if (bank !== this.bank) return;
    this.stream = null;
    this.bank = null;
    this.chunks = [];
    this.run = 0;
  }
}
