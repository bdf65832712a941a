#!/usr/bin/env python3
"""Reads the zip archives the page's zip writer makes with three readers
this project did not write: Python's zipfile, Info-ZIP's unzip and
libarchive's bsdtar. Each file's bytes must come back whole, with the
CRC-32 zlib takes of them; the archives pass 65,535 files and 4 GiB.

usage: check_zip_readers.py WRITE_TEST_ZIP WORK_DIR
"""
import os
import shutil
import time
import subprocess
import sys
import zipfile
import zlib

ARCHIVES = {
    # Folders, a name in UTF-8, an empty file, one of several pieces.
    "small.zip": [
        ("sfx/ui/data_menü/sample0000.wav", 1000),
        ("data_a/sample0001.wav", 0),
        ("data_a/sample0002.wav", 3 << 20),
    ],
    # More files than the original count field holds.
    "many.zip": [("@70000", 0), ("last.wav", 10)],
    # The largest file the tool can write (a 44-byte header and 4 GiB - 1
    # bytes of data), then one that starts past 4 GiB.
    "large.zip": [
        ("data_big/sample0000.wav", 44 + 0xFFFFFFFF),
        ("data_big/sample0001.wav", 1000),
    ],
}


def expected(specs):
    """(name, size, k) of each file, k being its pattern's number."""
    files = []
    for name, size in specs:
        if name.startswith("@"):
            files += [(f"empty{n:05d}", 0, len(files) + n)
                      for n in range(int(name[1:]))]
        else:
            files.append((name, size, len(files)))
    return files


def pattern_crc(k, size):
    if size == 0:
        return 0
    block = bytes((k + i) & 0xFF for i in range(256)) * min(4096, size // 256 + 1)
    crc = 0
    for done in range(0, size, len(block)):
        crc = zlib.crc32(block[:min(len(block), size - done)], crc)
    return crc


def stream_crc(stream):
    crc, size = 0, 0
    while chunk := stream.read(1 << 20):
        crc, size = zlib.crc32(chunk, crc), size + len(chunk)
    return crc, size


def check(path, files):
    want = {name: (size, pattern_crc(k, size)) for name, size, k in files}

    with zipfile.ZipFile(path) as archive:
        infos = archive.infolist()
        assert [i.filename for i in infos] == [f[0] for f in files], path
        for info in infos:
            size, crc = want[info.filename]
            assert info.compress_type == zipfile.ZIP_STORED
            assert (info.file_size, info.CRC) == (size, crc), info
        for info in infos[:3] + infos[-1:]:
            with archive.open(info) as member:  # checks the CRC at the end
                assert stream_crc(member) == want[info.filename][::-1], info

    tested = subprocess.run(["unzip", "-t", path], capture_output=True,
                            text=True, encoding="utf-8", errors="replace")
    assert tested.returncode == 0, tested.stdout[-2000:] + tested.stderr
    assert "No errors detected" in tested.stdout, tested.stdout[-2000:]

    listed = subprocess.run(["bsdtar", "-tf", path], capture_output=True,
                            check=True).stdout.decode("utf-8").splitlines()
    assert listed == [f[0] for f in files], listed[:5]
    for name, size, _ in files[:3] + files[-1:]:
        with subprocess.Popen(["bsdtar", "-xOf", path, name],
                              stdout=subprocess.PIPE) as extract:
            assert stream_crc(extract.stdout) == (want[name][1], size), name
        assert extract.returncode == 0, name


def main():
    writer, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for missing in [t for t in ("unzip", "bsdtar") if not shutil.which(t)]:
        sys.exit(f"{missing} is not installed")
    for name, specs in ARCHIVES.items():
        path = os.path.join(work, name)
        start = time.monotonic()
        subprocess.run([writer, path] + [f"{n}:{s}" for n, s in specs],
                       check=True)
        check(path, expected(specs))
        print(f"{name}: {os.path.getsize(path)} bytes, read back by zipfile, "
              f"unzip and bsdtar ({time.monotonic() - start:.1f} s)", flush=True)
        os.remove(path)


if __name__ == "__main__":
    main()
