#include "platform/win32/sample_file.h"

#include "platform/interruption.h"
#include "platform/win32/calls.h"

bool Win32SampleFile::write(const ConstBuffer* buffers, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const char* next = static_cast<const char*>(buffers[i].data);
    size_t left = buffers[i].size;
    while (left > 0) {
      if (stop_requested())
        return false;
      DWORD piece = static_cast<DWORD>(left < kMaxPiece ? left : kMaxPiece);
      DWORD put = 0;
      if (!win32::write_file(handle_, next, piece, &put) || put == 0)
        return false;
      next += put;
      left -= put;
    }
  }
  return true;
}

bool Win32SampleFile::close() {
  if (handle_ == INVALID_HANDLE_VALUE)
    return false;
  bool closed = win32::close_handle(handle_) != 0;
  handle_ = INVALID_HANDLE_VALUE;
  if (closed && (temporary_.empty() ||
                 win32::replace_file(temporary_.c_str(), path_.c_str()))) {
    temporary_.clear();
    path_.clear();
    return true;
  }
  // What the file system refused to keep is gone with its handle, so it
  // cannot be told apart from a file another run has put under the name
  // meanwhile; a failed close is rare enough to remove it anyway.
  remove_written(nullptr);
  return false;
}

void Win32SampleFile::discard() {
  if (handle_ == INVALID_HANDLE_VALUE)
    return;
  FileIdentity mine;
  bool known = identity_of(handle_, &mine);
  win32::close_handle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  remove_written(known ? &mine : nullptr);
}

// Removes the file this one made, and where `mine` tells it apart, only
// that: a file another run has put under the name meanwhile stays.
void Win32SampleFile::remove_written(const FileIdentity* mine) {
  FileIdentity there;
  bool directory = false;
  if (!temporary_.empty()) {
    win32::delete_file(temporary_.c_str());
  } else if (!path_.empty() && look_at(path_, &there, &directory) &&
             !directory && (mine == nullptr || there == *mine)) {
    win32::delete_file(path_.c_str());
  }
  temporary_.clear();
  path_.clear();
}
