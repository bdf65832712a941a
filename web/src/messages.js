// The tool's words for why a bank cannot be opened or a sample unpacked,
// keyed by the core's status values (BankStatus, ExtractStatus).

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

const quoted = (name) => `"${name}"`;

export function bankMessage(status, bankName) {
  return status === BankStatus.readFailed
    ? `can't read sample file ${quoted(bankName)}`
    : "invalid file format";
}

export function sampleMessage(status, index, bankName, fileName) {
  switch (status) {
    case ExtractStatus.runsPastEnd:
      return `invalid file format, sample ${index} runs past the end of the file`;
    case ExtractStatus.tooLarge:
      return `invalid file format, sample ${index} is too large for a WAV file`;
    case ExtractStatus.readFailed:
      return `can't read sample file ${quoted(bankName)}`;
    case ExtractStatus.cannotCreate:
      return `can't create output file ${quoted(fileName)}`;
    case ExtractStatus.noMemory:
      return "can't allocate memory";
    default:
      return `can't write output file ${quoted(fileName)}`;
  }
}

export const badExtension = "bad file extension, only *.sbk supported";
