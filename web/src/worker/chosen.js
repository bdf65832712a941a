// The samples a save is for: from each bank, the ones chosen, or all it
// has listed; each at the place the tool would write it, relative to what
// was opened: the bank's folder, its `data_<stem>/`, the sample's name.
import { banks } from "./core.js";
import { inRecordOrder } from "./listing.js";

// `parts`: [{ bank, indexes }], `indexes` null for every listed sample.
// A bank whose records lie out of order is read in the order they lie, as
// its listing read it: one read of the file for each sample would cost a
// millisecond each.
export function chosenFiles(parts) {
  const files = [];
  for (const { bank: id, indexes } of parts) {
    const bank = banks.get(id);
    if (!bank || bank.closed) continue;
    let order = indexes ?? Array.from({ length: bank.listed }, (_, index) => index);
    if (!bank.inOrder) order = [...order].sort(inRecordOrder(bank));
    for (const index of order)
      files.push({ bank, index, path: `${bank.folder}${bank.directory}/${bank.names[index]}` });
  }
  return files;
}
