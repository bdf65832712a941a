// A bank's bytes read from its file in large pieces, kept for the reads
// that follow. A browser's read of a file costs about a millisecond
// however few bytes it gives, and gives a few hundred megabytes a second
// once under way: the core's reads of 64 KiB, each a read of the file,
// listed a bank of 2 MB in 50 ms, where one read of it all takes 10. A read
// that follows on from the last reads twice as far as it did, up to
// LARGEST; any other starts again at FIRST, so a sample heard out of the
// middle of a bank costs a single small read. A bank's first read, of its
// header, reads on as far as it may: its listing reads on from there.
const FIRST = 1 << 20;
const LARGEST = 32 << 20;

export class ReadAhead {
  kept = null; // { bank, start, bytes }

  // Bytes `position` to `end` of `bank`, where they are held; else null.
  held(bank, position, end) {
    const kept = this.kept;
    if (kept?.bank !== bank || position < kept.start || end > kept.start + kept.bytes.length)
      return null;
    return kept.bytes.subarray(position - kept.start, end - kept.start);
  }

  // Where a read of `position` to `end`, in a file of `size` bytes,
  // should end: further on than asked.
  extent(bank, position, end, size) {
    const kept = this.kept;
    const followsOn =
      kept?.bank === bank && position >= kept.start && position <= kept.start + kept.bytes.length;
    let reach = position === 0 ? LARGEST : FIRST;
    if (followsOn) reach = Math.min(kept.bytes.length * 2, LARGEST);
    return Math.min(size, Math.max(end, position + reach));
  }

  // Keeps `bytes`, read from `position` of `bank` as extent() said.
  keep(bank, position, bytes) {
    this.kept = { bank, start: position, bytes };
  }

  // Lets go of what is kept (of `bank` only, where one is named).
  forget(bank = this.kept?.bank) {
    if (this.kept?.bank === bank) this.kept = null;
  }
}
