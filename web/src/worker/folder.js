// The open bank written into a folder: `data_<stem>/` inside the folder
// handle the page hands over.
import { ExtractStatus } from "../status.js";
import { bank } from "./core.js";
import { Stopped, pause, stopIfAsked } from "./jobs.js";
import { ReadFailed, beginWav, nextPiece, progress, sampleMessage } from "./read-out.js";

async function exists(folder, name) {
  try {
    await folder.getFileHandle(name);
    return true;
  } catch {
    return false;
  }
}

// Each file whole before the next is begun. A file is written to the side
// and takes its name when it is closed, so a cancel or a failure leaves no
// half-written file.
export async function saveToFolder(current, handle, failWriting = "") {
  const folder = await handle.getDirectoryHandle(bank.directory, { create: true });
  for (let i = 0; i < bank.listed; i++) {
    progress(current, i);
    await pause();
    stopIfAsked(current);
    const name = bank.names[i];
    await beginWav(i);
    const existed = await exists(folder, name);
    let writable;
    try {
      writable = await (await folder.getFileHandle(name, { create: true })).createWritable();
    } catch {
      throw new Error(sampleMessage(ExtractStatus.cannotCreate, i));
    }
    try {
      for (let piece; (piece = await nextPiece(i));) {
        stopIfAsked(current);
        await writable.write(piece);
        if (name === failWriting) throw new Error("the test's failed write");
      }
      await writable.close();
    } catch (error) {
      await writable.abort().catch(() => {});
      if (!existed) await folder.removeEntry(name).catch(() => {});
      if (error instanceof Stopped || error instanceof ReadFailed) throw error;
      throw new Error(sampleMessage(ExtractStatus.writeFailed, i), { cause: error });
    }
  }
  progress(current, bank.listed);
}
