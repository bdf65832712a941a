// The worker's read-ahead on its own, in Node, over files whose reads are
// made to fail: reading on must hand the core each byte at its place, or
// say the read failed; never bytes out of place, and never wait forever.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { ReadAhead } from "../../src/worker/read-ahead.js";

const SIZE = 80 << 20; // past the first reads, which read on in pieces of growing size
const STEP = 1 << 20; // as the core reads a large sample's data
const bytes = new Uint8Array(SIZE);
for (let i = 0; i < SIZE; i++) bytes[i] = (i * 31) ^ (i >>> 11);
const blob = new Blob([bytes]);

// A file of `bytes` as the worker reads it on, whose read of the piece
// starting at `faultAt` gives `fault(piece)` instead.
function fileWith(faultAt, fault) {
  return {
    size: SIZE,
    read(start, end) {
      const piece = blob.slice(start, end);
      const read = start === faultAt ? fault(piece) : piece.arrayBuffer();
      return read.then((buffer) => buffer && new Uint8Array(buffer));
    },
  };
}

// Reads the file on from STEP, as the core does, checking every piece it
// is given: how far it got before a read failed.
async function readOn(file) {
  const ahead = new ReadAhead();
  ahead.keep("bank", 0, bytes.slice(0, STEP));
  const target = new Uint8Array(STEP);
  for (let at = STEP; at < SIZE; at += STEP) {
    const held = await ahead.whenHeld("bank", at, at + STEP, file);
    if (!held || !ahead.copyInto("bank", at, at + STEP, target)) return at;
    assert.ok(
      target.every((byte, i) => byte === bytes[at + i]),
      `the bytes at ${at} are the file's`,
    );
  }
  return SIZE;
}

describe("the read-ahead reading a bank on", () => {
  it("gives every byte of a file that reads whole", async () => {
    assert.equal(await readOn(fileWith(-1)), SIZE);
  });

  // The pieces asked begin at 1, 2, 4, 8, 16, 32 and 48 MiB: faults in the
  // first pieces and in those of full size, with reads under way after them.
  const FAULTS = [
    { name: "a read that fails", fault: () => Promise.reject(new Error("NotReadableError")) },
    {
      name: "a read cut short, as of a file cut since",
      fault: (p) => p.slice(0, 1000).arrayBuffer(),
    },
    { name: "a read that gives nothing", fault: () => Promise.resolve(new ArrayBuffer(0)) },
    { name: "a read the page could not make", fault: () => Promise.resolve(null) },
  ];
  for (const { name, fault } of FAULTS) {
    for (const faultAt of [4 << 20, 32 << 20]) {
      it(`stops at ${name}, ${faultAt >> 20} MiB in`, { timeout: 20_000 }, async () => {
        const stoppedAt = await readOn(fileWith(faultAt, fault));
        assert.ok(stoppedAt >= faultAt - STEP && stoppedAt <= faultAt, `stopped at ${stoppedAt}`);
      });
    }
  }
});
