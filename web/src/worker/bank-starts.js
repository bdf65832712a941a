// Banks of up to a few MiB waiting their turn, read whole while the banks
// before them list. Banks list one after another, and a folder of a
// thousand small banks is otherwise a thousand reads, one after another,
// each waiting on the browser for about a millisecond, and a bank of 2 MB
// for some ten. With a few in flight the browser reads them side by
// side, and a bank's first read finds its bytes there.
const IN_FLIGHT = 8;
const SMALL = 4 << 20; // a bank read ahead of its turn is no larger: 32 MiB in flight at most

export class BankStarts {
  queue = []; // [{ id, file }] in their turn's order, not yet begun
  reads = new Map(); // id -> { bytes, arrived: Promise }, bytes null until then

  // `read(id, file)`: a Promise of the file's bytes, or of null.
  constructor(read) {
    this.read = read;
  }

  // Bank `id` waits its turn.
  wait(id, file) {
    if (!(file instanceof Blob) || file.size > SMALL) return;
    this.queue.push({ id, file });
    this.readOn();
  }

  // Bank `id`'s read, once begun: `{ bytes }`, held, or `{ arrived }`, a
  // Promise of them (null where the read failed). The next bank's read
  // begins.
  take(id) {
    const read = this.reads.get(id);
    this.reads.delete(id);
    this.readOn();
    return read;
  }

  // Bank `id`'s turn is over: its read, begun or not, is let go. Turns
  // come in the order banks began to wait, so a bank whose read was not
  // begun is first in the queue.
  forget(id) {
    if (this.queue[0]?.id === id) this.queue.shift();
    this.take(id);
  }

  forgetAll() {
    this.queue = [];
    this.reads.clear();
  }

  readOn() {
    while (this.reads.size < IN_FLIGHT && this.queue.length > 0) {
      const { id, file } = this.queue.shift();
      const read = { bytes: null };
      read.arrived = this.read(id, file).then((bytes) => (read.bytes = bytes));
      this.reads.set(id, read);
    }
  }
}
