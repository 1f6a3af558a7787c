#!/usr/bin/env python3
"""Writes a credentials file "pd1.txt" the way the program's "Save Password" dialog does.

The plaintext "user,password," in Windows-1252, every byte XORed with 240 (the key
byte the program folds from its credentials key), written with mode 0600.

    python3 scramble.py USER PASSWORD FILE
"""

import os
import sys

KEY_BYTE = 240


def scramble(data):
    """The same call scrambles and unscrambles."""
    return bytes(b ^ KEY_BYTE for b in data)


def credentials_bytes(user, password):
    return scramble((user + "," + password + ",").encode("cp1252"))


def write_credentials(path, user, password):
    data = credentials_bytes(user, password)
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "wb") as f:
        f.write(data)
    os.chmod(path, 0o600)


def main(argv):
    if len(argv) != 4:
        print("usage: scramble.py USER PASSWORD FILE", file=sys.stderr)
        return 2
    try:
        write_credentials(argv[3], argv[1], argv[2])
    except UnicodeEncodeError:
        print("scramble.py: user name and password must be Windows-1252 text", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
