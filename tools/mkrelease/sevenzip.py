"""A minimal 7z writer: one archive holding one file, packed with LZMA2.

Only what the release payloads need: the member's name, its bytes, its Unix mode (in the high 16 bits
of the attributes, with the Unix-extension flag) and its modification time. An empty file is stored as
an empty stream, which needs no coder at all.
"""

import lzma
import struct
import zlib

_SIGNATURE = b"7z\xbc\xaf\x27\x1c"
_FORMAT_VERSION = b"\x00\x04"

# Property ids of the header.
_K_END = 0x00
_K_HEADER = 0x01
_K_MAIN_STREAMS_INFO = 0x04
_K_FILES_INFO = 0x05
_K_PACK_INFO = 0x06
_K_UNPACK_INFO = 0x07
_K_SIZE = 0x09
_K_CRC = 0x0A
_K_SUBSTREAMS_INFO = 0x08
_K_FOLDER = 0x0B
_K_CODERS_UNPACK_SIZE = 0x0C
_K_EMPTY_STREAM = 0x0E
_K_EMPTY_FILE = 0x0F
_K_NAME = 0x11
_K_MTIME = 0x14
_K_ATTRIBUTES = 0x15

_LZMA2_CODER_ID = 0x21
_DICT_SIZE = 8 << 20
_UNIX_EXTENSION = 0x8000
_FILETIME_UNIX_EPOCH = 116444736000000000  # 1601-01-01 to 1970-01-01 in 100 ns steps


def _number(value):
    """The archive's variable-length number: leading one bits of the first byte count the extra bytes."""
    first = 0
    mask = 0x80
    extra = 0
    while extra < 8:
        if value < (1 << (7 * (extra + 1))):
            first |= value >> (8 * extra)
            break
        first |= mask
        mask >>= 1
        extra += 1
    return bytes([first & 0xFF]) + (value & ((1 << (8 * extra)) - 1)).to_bytes(extra, "little")


def _lzma2_dict_property(dict_size):
    for prop in range(41):
        if (2 | (prop & 1)) << (prop // 2 + 11) >= dict_size:
            return prop
    return 40


def _property(prop_id, payload):
    return bytes([prop_id]) + _number(len(payload)) + payload


def _streams_info(packed, data):
    coder = bytes([0x21, _LZMA2_CODER_ID]) + _number(1) + bytes([_lzma2_dict_property(_DICT_SIZE)])
    out = bytearray([_K_MAIN_STREAMS_INFO])
    out += bytes([_K_PACK_INFO]) + _number(0) + _number(1) + bytes([_K_SIZE]) + _number(len(packed))
    out += bytes([_K_END])
    out += bytes([_K_UNPACK_INFO, _K_FOLDER]) + _number(1) + b"\x00" + _number(1) + coder
    out += bytes([_K_CODERS_UNPACK_SIZE]) + _number(len(data))
    out += bytes([_K_CRC, 1]) + struct.pack("<I", zlib.crc32(data))
    out += bytes([_K_END])
    # One stream per folder and its checksum known from the folder: the substream record is empty, but
    # some readers insist on finding it.
    out += bytes([_K_SUBSTREAMS_INFO, _K_END])
    out += bytes([_K_END])
    return bytes(out)


def _files_info(name, data, mode, mtime):
    out = bytearray([_K_FILES_INFO]) + _number(1)
    if not data:
        out += _property(_K_EMPTY_STREAM, b"\x80") + _property(_K_EMPTY_FILE, b"\x80")
    out += _property(_K_NAME, b"\x00" + name.encode("utf-16-le") + b"\x00\x00")
    filetime = int(round(mtime * 10**7)) + _FILETIME_UNIX_EPOCH
    out += _property(_K_MTIME, b"\x01\x00" + struct.pack("<Q", filetime))
    attributes = _UNIX_EXTENSION | ((mode & 0xFFFF) << 16)
    out += _property(_K_ATTRIBUTES, b"\x01\x00" + struct.pack("<I", attributes))
    out += bytes([_K_END])
    return bytes(out)


def single_file_archive(name, data, mode, mtime):
    """The bytes of a 7z archive holding `data` as the member `name` with the given mode and time."""
    packed = b""
    header = bytearray([_K_HEADER])
    if data:
        filters = [{"id": lzma.FILTER_LZMA2, "preset": 6, "dict_size": _DICT_SIZE}]
        packed = lzma.compress(data, format=lzma.FORMAT_RAW, filters=filters)
        header += _streams_info(packed, data)
    header += _files_info(name, data, mode, mtime)
    header += bytes([_K_END])
    start = struct.pack("<QQI", len(packed), len(header), zlib.crc32(header))
    signature_header = _SIGNATURE + _FORMAT_VERSION + struct.pack("<I", zlib.crc32(start)) + start
    return signature_header + packed + bytes(header)
