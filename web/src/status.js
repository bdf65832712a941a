// The core's status values (BankStatus, ExtractStatus), as the worker
// reads them; their words come from the core itself.

export const BankStatus = { ok: 0, invalid: 1, runsPastEnd: 2, readFailed: 3 };
export const ExtractStatus = {
  done: 0,
  runsPastEnd: 1,
  tooLarge: 2,
  readFailed: 3,
  cannotCreate: 4,
  noMemory: 5,
  writeFailed: 6,
};
