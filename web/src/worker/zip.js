// Samples as a zip, each at its place under its bank's `data_<stem>/`. The
// core takes each file's CRC-32 as the file is read out, in the module's
// memory, and makes the zip's headers; the worker only gathers the bytes.
// A large file's data goes in as a slice of its bank, which is the data
// unchanged: read once for its CRC, and never copied.
import { core, withString } from "./core.js";
import { pause, stopIfAsked } from "./jobs.js";
import { beginWav, progress, readOut } from "./read-out.js";

const BLOB_PART = 16 << 20; // small pieces are gathered into Blob parts of this
const DIRECTORY_PART = 1 << 20; // the central records, some 80 bytes a file
const SMALL_PART = 4 << 10; // held as bytes until the zip's Blob is made

// Bytes gathered into Blob parts, which a browser may keep on disk: the
// worker holds at most one part of its own, and the few bytes before each
// slice of a bank.
class BlobParts {
  parts = [];
  used = 0;

  constructor(size) {
    this.buffer = new Uint8Array(size);
  }

  add(bytes) {
    if (this.used + bytes.length > this.buffer.length) this.flush();
    if (bytes.length > this.buffer.length) return this.parts.push(new Blob([bytes]));
    this.buffer.set(bytes, this.used);
    this.used += bytes.length;
  }

  addBlob(blob) {
    this.flush();
    this.parts.push(blob);
  }

  // A Blob copies its bytes when made, so the buffer serves again. Each
  // costs a call to the browser, some 0.3 ms: a large file's header, a
  // few bytes between two slices of the bank, goes in as a copy instead.
  flush() {
    const bytes = this.buffer.subarray(0, this.used);
    if (this.used > SMALL_PART) this.parts.push(new Blob([bytes]));
    else if (this.used > 0) this.parts.push(bytes.slice());
    this.used = 0;
  }

  blob(type) {
    this.flush();
    return new Blob(this.parts, { type });
  }
}

// The bytes the core's zip writer last gave, straight out of its memory.
function zipBytes(at) {
  return core.HEAPU8.subarray(at, at + core._decrunch_zip_length());
}

// The local header of a file, which goes next, and its central record.
function addToZip(zip, directory, name, size, crc, lastModified) {
  const t = new Date(lastModified);
  const at = withString(name, (text) =>
    core._decrunch_zip_add(
      text,
      size,
      crc,
      t.getFullYear(),
      t.getMonth() + 1,
      t.getDate(),
      t.getHours(),
      t.getMinutes(),
      t.getSeconds(),
    ),
  );
  zip.add(zipBytes(at));
  directory.add(zipBytes(core._decrunch_zip_central()));
}

// One file into the zip: its CRC first, as it is read out, then its local
// header and its bytes, kept until then.
async function addFile(zip, directory, { bank, index, path }, current) {
  const size = await beginWav(bank, index);
  let crc = 0;
  const parts = await readOut(
    bank,
    index,
    size,
    (at, length) => (crc = core._decrunch_crc32(crc, at, length)),
    // A large file lets a cancel in between its pieces.
    () => pause()?.then(() => stopIfAsked(current)),
  );
  addToZip(zip, directory, path, size, crc, bank.file.lastModified);
  for (const part of parts) {
    if (part instanceof Blob) zip.addBlob(part);
    else zip.add(part);
  }
}

export async function zip(files, current) {
  const zip = new BlobParts(BLOB_PART);
  const directory = new BlobParts(DIRECTORY_PART);
  core._decrunch_zip_begin();
  for (let n = 0; n < files.length; n++) {
    progress(n, files.length);
    await pause();
    stopIfAsked(current);
    await addFile(zip, directory, files[n], current);
  }
  zip.addBlob(directory.blob());
  zip.add(zipBytes(core._decrunch_zip_finish()));
  progress(files.length, files.length);
  return zip.blob("application/zip");
}
