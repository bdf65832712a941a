// Samples written into a folder the page hands over: each at its place
// under its bank's `data_<stem>/`, folders made as needed.
import { ExtractStatus } from "../status.js";
import { core, string, withString } from "./core.js";
import { Stopped, pause, stopIfAsked } from "./jobs.js";
import { ReadFailed, beginWav, eachPiece, progress, sampleMessage } from "./read-out.js";

async function exists(folder, name) {
  try {
    await folder.getFileHandle(name);
    return true;
  } catch {
    return false;
  }
}

// The folder at `path` ("a/b/") inside `root`, made where it is not. One
// that cannot be made (a file in its place, a name the browser refuses)
// is said in the tool's words.
async function folderAt(root, path, made) {
  if (!made.has(path)) {
    let folder = root;
    try {
      for (const name of path.split("/").filter(Boolean))
        folder = await folder.getDirectoryHandle(name, { create: true });
    } catch (error) {
      const shown = path.slice(0, -1);
      const message = withString(shown, (at) => string(core._decrunch_directory_message(at)));
      throw new Error(message, { cause: error });
    }
    made.set(path, folder);
  }
  return made.get(path);
}

// Removes file `name`, begun and not finished. Chromium may refuse for a
// moment after the file's writer was let go, its lock not yet given back:
// it is asked again, and a file that stays is said, not passed over. A
// test's failing file is refused once, as such a moment would refuse it.
async function removeBegun(folder, name, refuseOnce) {
  for (let tries = 1; ; tries++) {
    try {
      if (refuseOnce && tries === 1) throw new DOMException("", "NoModificationAllowedError");
      await folder.removeEntry(name);
      return;
    } catch (error) {
      if (error.name === "NotFoundError") return;
      if (tries === 20)
        throw new Error(`${name} was begun and could not be removed`, { cause: error });
      await new Promise((resolve) => setTimeout(resolve, 5 * tries));
    }
  }
}

// Each file whole before the next is begun. A file is written to the side
// and takes its name when it is closed, so a cancel or a failure leaves no
// half-written file.
export async function saveToFolder(files, current, root, failWriting = "") {
  const made = new Map(); // path -> its folder's handle
  for (let n = 0; n < files.length; n++) {
    const { bank, index, path } = files[n];
    progress(n, files.length);
    await pause();
    stopIfAsked(current);
    const slash = path.lastIndexOf("/");
    const name = path.slice(slash + 1);
    const folder = await folderAt(root, path.slice(0, slash + 1), made);
    await beginWav(bank, index);
    const existed = await exists(folder, name);
    let writable;
    try {
      writable = await (await folder.getFileHandle(name, { create: true })).createWritable();
    } catch {
      throw new Error(sampleMessage(bank, ExtractStatus.cannotCreate, index));
    }
    try {
      await eachPiece(bank, index, async (at, length) => {
        const piece = core.HEAPU8.slice(at, at + length);
        stopIfAsked(current);
        await writable.write(piece);
        if (name === failWriting) throw new Error("the test's failed write");
      });
      await writable.close();
    } catch (error) {
      await writable.abort().catch(() => {});
      if (!existed) await removeBegun(folder, name, name === failWriting);
      if (error instanceof Stopped || error instanceof ReadFailed) throw error;
      throw new Error(sampleMessage(bank, ExtractStatus.writeFailed, index), { cause: error });
    }
  }
  progress(files.length, files.length);
}
