#ifndef VONTRALE_WORDS_MESSAGES_H_
#define VONTRALE_WORDS_MESSAGES_H_

#include <cstdint>
#include <string>

#include "bank/bank_reader.h"
#include "wav/sample_extractor.h"

// The words of the tool's failures, as they stand between "Error - " and
// "!": the same in the terminal and in the browser page.

// A path as the user gave it, in quotes, but for its control bytes, which
// are shown as \xNN: a name must never move the cursor, clear the screen or
// retitle the window. Every other byte, UTF-8 included, goes out as it is.
std::string quoted(const std::string& path);

// Why the bank at `bank_path` cannot be opened as a bank.
std::string bank_failure(BankStatus status, const std::string& bank_path);

// Why sample `index` of the bank stopped the run, its file being
// `file_name`; empty for `done` and `interrupted`, which say nothing.
std::string extract_failure(ExtractStatus status, uint32_t index,
                            const std::string& bank_path,
                            const std::string& file_name);

// Why the directory a bank's samples go to, shown as `shown_name`, could
// not be made or entered.
std::string directory_failure(const std::string& shown_name);

extern const char kBadExtension[];

#endif  // VONTRALE_WORDS_MESSAGES_H_
