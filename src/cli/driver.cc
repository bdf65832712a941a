/*
 * Runs one whole extraction. It checks for a single argument with the bank extension, opens the
 * bank and reads its header, then makes and enters the output directory. It then extracts the
 * samples in index order, with a progress line after each. Any failure prints one error line
 * through fail() and returns its exit status at once; a request to stop returns kExitInterrupted
 * with no message.
 */
#include "cli/driver.h"

#include <memory>

#include "bank/bank_reader.h"
#include "words/bank_path.h"
#include "words/messages.h"

namespace {

const char kBanner[] =
    "Vontrale audio files decruncher by the decrunch developers, "
    "dev@example.org,\n"
    "\n"
    "usage: vontrale_decrunch.exe some_sample_file.sbk\n\n";

// Every message goes out at once; only progress may be held back.
int fail(Console& console, const std::string& what, int status) {
  console.print("Error - " + what + "!\n\n");
  console.flush();
  return status;
}

// Makes the output directory beside the bank and enters it.
bool enter_output_directory(FileSystem& file_system,
                            const OutputLocation& location) {
  // With no directory part the bank lies in the current directory, so only the new directory is
  // made and entered; any failed step returns false and leaves the message to the caller.
  if (location.has_directory_part &&
      !file_system.change_directory(location.directory_part)) {
    return false;
  }
  return file_system.make_directory(location.directory_name) &&
         file_system.change_directory(location.directory_name);
}

// The exit status of a sample's outcome, after its message if it failed.
int report(Console& console, const ExtractResult& result, uint32_t index,
           const std::string& bank_path) {
  int status = kExitSuccess;
  // Success and a request to stop return without a message; every other outcome prints one error
  // line naming the sample index and its output file.
  switch (result.status) {
    case ExtractStatus::done:
      return kExitSuccess;
    case ExtractStatus::interrupted:
      return kExitInterrupted;
    case ExtractStatus::runs_past_end:
    case ExtractStatus::too_large:
      status = kExitInvalidBank;
      break;
    case ExtractStatus::read_failed:
      status = kExitCannotRead;
      break;
    case ExtractStatus::cannot_create:
    case ExtractStatus::write_failed:
      status = kExitCannotWrite;
      break;
    case ExtractStatus::no_memory:
      status = kExitNoMemory;
      break;
  }
  return fail(
      console,
      extract_failure(result.status, index, bank_path, result.file_name),
      status);
}

}  // namespace

int run_decrunch(const std::vector<std::string>& arguments,
                 FileSystem& file_system, Console& console,
                 BufferAllocator allocate) {
  // The banner goes out before the arguments are checked, so even a run with no path shows the
  // usage line.
  console.print(kBanner);
  console.flush();
  if (arguments.size() != 1) {
    return fail(console, "no path specified", kExitNoPath);
  }
  const std::string& bank_path = arguments[0];
  if (!has_bank_extension(bank_path)) {
    return fail(console, kBadExtension, kExitBadExtension);
  }

  // The bank is opened before any change of directory, so a relative path
  // means what it meant where the tool was started.
  std::unique_ptr<InputFile> bank_file = file_system.open_input(bank_path);
  if (!bank_file) {
    return fail(console, "can't open sample file " + quoted(bank_path),
                kExitCannotRead);
  }
  BankReader bank(*bank_file);
  const BankStatus header = bank.read_header();
  // Only a failed read exits 1; any other header fault counts as an invalid bank.
  if (header != BankStatus::ok) {
    return fail(
        console, bank_failure(header, bank_path),
        header == BankStatus::read_failed ? kExitCannotRead : kExitInvalidBank);
  }

  OutputLocation location = locate_output(bank_path);
  if (!enter_output_directory(file_system, location)) {
    return fail(console, directory_failure(location.shown_name),
                kExitCannotWrite);
  }

  // Built once for the run; the closing carriage return lets each progress line overwrite the one
  // before on a terminal.
  const std::string of_count =
      " of " + std::to_string(bank.sample_count()) + " files extracted ...\r";
  std::string progress;  // one line per sample, built in place
  // Given to extract_sample so it can send held progress out while a sample is worked on; it does
  // nothing but flush.
  const auto show_progress = [&console] { console.flush(); };
  for (uint32_t i = 0; i < bank.sample_count(); ++i) {
    if (file_system.interrupted())
      return kExitInterrupted;
    ExtractResult result =
        extract_sample(bank, file_system, i, allocate, show_progress);
    if (result.status != ExtractStatus::done) {
      return report(console, result, i, bank_path);
    }
    // Index i counts from 0, so sample 0 prints as 1; widening to 64 bits prints large counts
    // unsigned, such as 2147483649.
    progress.assign("progress: ").append(std::to_string(uint64_t{i} + 1));
    console.print(progress.append(of_count));
  }
  // A request made during the last sample stops the run before "All done" is printed.
  if (file_system.interrupted())
    return kExitInterrupted;
  console.print("\n\nAll done.\n\n");
  console.flush();
  return kExitSuccess;
}
