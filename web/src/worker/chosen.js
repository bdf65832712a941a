// The samples a save is for: from each bank, the ones chosen, or all it
// has listed; each at the place the tool would write it, relative to what
// was opened: the bank's folder, its `data_<stem>/`, the sample's name.
import { banks } from "./core.js";

// `parts`: [{ bank, indexes }], `indexes` null for every listed sample.
export function chosenFiles(parts) {
  const files = [];
  for (const { bank: id, indexes } of parts) {
    const bank = banks.get(id);
    if (!bank || bank.closed) continue;
    const add = (index) =>
      files.push({ bank, index, path: `${bank.folder}${bank.directory}/${bank.names[index]}` });
    if (indexes) for (const index of indexes) add(index);
    else for (let index = 0; index < bank.listed; index++) add(index);
  }
  return files;
}
