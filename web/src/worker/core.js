// The core, as the worker holds it: the bank and WAV code as a WebAssembly
// module, which reads the open bank a slice at a time, synchronously, so
// that its reader runs as it does in the tool and never holds a bank whole.
/* global createDecrunchModule */

const slices = new FileReaderSync();
export let core = null;
// The open bank: its file, which readSlice reads, and what has been listed.
export const bank = { file: null, generation: 0, directory: "", listed: 0, names: [] };

// Compiled at once: the module is ready when the factory returns.
export const ready = Promise.resolve().then(() => {
  const module = createDecrunchModule();
  module.readSlice = (position, pointer, length) => {
    try {
      const end = Math.min(position + length, bank.file.size);
      const slice = slices.readAsArrayBuffer(bank.file.slice(position, end));
      module.HEAPU8.set(new Uint8Array(slice), pointer);
      return slice.byteLength;
    } catch {
      return -1;
    }
  };
  core = module;
});

export const memory = () => core.HEAPU8.buffer.byteLength;
export const string = (pointer) => core.UTF8ToString(pointer);

// Calls `fn` with `text` as a C string in the module's memory.
export function withString(text, fn) {
  const size = core.lengthBytesUTF8(text) + 1;
  const at = core._malloc(size);
  core.stringToUTF8(text, at, size);
  try {
    return fn(at);
  } finally {
    core._free(at);
  }
}
