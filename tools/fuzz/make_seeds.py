#!/usr/bin/env python3
"""Writes seed inputs of the harnesses into seeds/<harness>/.

Each seed is a small input that reaches one path of its reader: well-formed data, and the malformed
forms that must fail cleanly. The harnesses of readers with a fixture folder under tests/ are seeded with
it too; their seeds here add what those folders lack. Run from anywhere:
    python3 tools/fuzz/make_seeds.py
"""

import io
import os
import shutil
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "seeds")
sys.path.insert(0, os.path.join(HERE, "..", "mkrelease"))
import sevenzip  # noqa: E402

MTIME = 1400000000


def zip_bytes(members):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as out:
        for name, data in members:
            out.writestr(zipfile.ZipInfo(name, date_time=(2014, 6, 3, 10, 15, 30)), data)
    return buffer.getvalue()


def answer(status, body, headers=()):
    head = "HTTP/1.1 %s\r\n" % status + "".join("%s\r\n" % h for h in headers) + "\r\n"
    return head.encode("ascii") + body


def sized(status, body):
    return answer(status, body, ["Content-Length: %d" % len(body)])


def http_seeds():
    # The first byte picks the request: 0 body in memory, 1 body to a file, 2 body unpacked as a zip.
    archive = zip_bytes([("a.txt", b"hello\n")])
    colon = zip_bytes([("x:y.txt", b"a name the folder listing skips\n")])
    return {
        "memory_sized": b"\x00" + sized("200 OK", b"hello"),
        "memory_chunked": b"\x00" + answer("200 OK", b"5\r\nhello\r\n0\r\n\r\n", ["Transfer-Encoding: chunked"]),
        "memory_unsized_over_limit": b"\x00" + answer("200 OK", b"a" * 5000, ["Connection: close"]),
        "memory_announced_over_limit": b"\x00" + answer("200 OK", b"abc", ["Content-Length: 999999"]),
        "memory_short_body": b"\x00" + answer("200 OK", b"abc", ["Content-Length: 10"]),
        "memory_not_found": b"\x00" + sized("404 Not Found", b""),
        "memory_redirect_elsewhere": b"\x00"
        + answer("302 Found", b"", ["Location: http://elsewhere.example/x", "Content-Length: 0"]),
        "memory_redirect_other_scheme": b"\x00"
        + answer("302 Found", b"", ["Location: ftp://elsewhere.example/x", "Content-Length: 0"]),
        "memory_no_status": b"\x00garbage\r\n\r\n",
        "file_sized": b"\x01" + sized("200 OK", b"hello"),
        "unzip_archive": b"\x02" + sized("200 OK", archive),
        "unzip_colon_name": b"\x02" + sized("200 OK", colon),
        "unzip_not_an_archive": b"\x02" + sized("200 OK", b"not a zip"),
    }


def p7z_seeds():
    one = sevenzip.single_file_archive("a.txt", b"hello\n" * 50, 0o100644, MTIME)
    empty = sevenzip.single_file_archive("empty.txt", b"", 0o100644, MTIME)
    return {
        "one_file.7z": one,
        "empty_file.7z": empty,
        "truncated.7z": one[: len(one) // 2],
        "bad_signature.7z": b"7y" + one[2:],
        "garbage.7z": b"not an archive at all",
    }


def disc_version_seeds():
    head = "I\n1000 version\nDVD\n"
    return {
        "release_and_languages.txt": (head + "VERSION demo_1040\nLANG en\nLANG de\n").encode(),
        "crlf.txt": (head + "VERSION demo_1040\r\nLANG fr\r\n").replace("\n", "\r\n").encode(),
        "no_release.txt": (head + "LANG en\n").encode(),
        "too_new.txt": b"I\n1001 version\nDVD\nVERSION demo\n",
        "wrong_keyword.txt": b"I\n1000 version\nSERVERS\nVERSION demo\n",
        "html_page.txt": b"<html><body>Not Found</body></html>\n",
    }


def registry_seeds():
    # The input is the registry file; its text up to the first NUL is also registered.
    return {
        "two_lines.txt": b"/tmp/\n/nonexistent/copy/\n",
        "crlf_and_empty_lines.txt": b"/tmp/\r\n\r\n/nonexistent/\r\n",
        "no_last_line_break.txt": b"/nonexistent/a/\n/nonexistent/b/",
        "long_line.txt": b"/" + b"d" * 5000 + b"/\n/tmp/\n",
        "control_character.txt": b"/tmp/x\x01y/\n",
        "nul_in_line.txt": b"/tmp/\x00/etc/\n",
    }


def cmdline_seeds():
    # Arguments are separated by NUL; the whole input is also read as one command text.
    return {
        "options.txt": b"--lang=fr\x00--pref:_lookup_host=127.0.0.1:8080\x00--no_sound",
        "help.txt": b"-h",
        "version.txt": b"--version",
        "fps_test.txt": b"--fps_test=123\x00--load_smo=Output/replays/a.rep",
        "quoted.txt": b'"--pref:_support_email=\\"a b\\"" --lang="de"',
        "empty_key.txt": b"=value\x00--=x\x00--key=",
    }


def pref_seeds():
    # A key, a NUL and a value.
    return {
        "lookup_host.txt": b"_lookup_host\x00127.0.0.1:18080",
        "blank_and_control.txt": b"_cdn_host\x00a b\x01c/d",
        "non_ascii.txt": "_support_email\x00\u00e9t\u00e9@example".encode(),
        "empty.txt": b"\x00",
        "path_in_host.txt": b"_lookup_host\x00evil.example/x?y#z",
    }


def pref_file_seeds():
    # A whole preference file: read, written back and read again.
    head = b"I\n10 version\n"
    return {
        "every_key.prf": head + b"_message_1 Hello there\n_message_2 \xc3\xa9t\xc3\xa9\n_get_beta 1\n"
        b"_proxy_host user:secret@127.0.0.1:3128\n_send_analytics 0\n",
        "control_in_value.prf": head + b"_message_3 a\x01b\n_proxy_host ok\x7f\n_message_4 kept\n",
        "blanks_and_crlf.prf": head + b"  _message_1 \t  padded value  \r\n\r\n_get_beta -7\r\n",
        "number_overflow.prf": head + b"_get_beta 99999999999\n_send_analytics 5\n_get_beta\n",
        "unsafe_and_repeated.prf": head + b"UNSAFE\nAUTO_UPDATE 1\n_message_2 first\n_message_2 second\n",
        "rest_of_version_line.prf": b"I\n10 _message_1 on the version line\n",
        "wrong_version.prf": b"I\n9 version\n_message_1 never read\n",
    }


def menu_file_seeds():
    # What follows the header of a menu file, which the harness puts before every input.
    many_items = b"0 Long\n" + b"".join(b"%d Item %d\n" % (i, i) for i in range(320)) + b"-\n"
    return {
        "two_menus.txt": b"0 Tools\n12 Check\n7 -\n-\n0   Help me\n3\xca\xcaAbout\n",
        "submenu.txt": b"0 File\n1 Open\n2 Recent\n-\n1 Recent files\n10 a.txt\n-\n",
        "bad_codes.txt": b"abc Letters\n1 x\n-\n999999999 Far\n1 y\n-\n-5 Negative\n2 z\n-\n",
        "long_title_and_utf8.txt": b"0 " + b"T" * 60 + b"\n1 a\n-\n0 \xff\xfe bad\n-\n",
        "more_items_than_a_menu_holds.txt": many_items,
    }


def recording_seeds():
    # Interaction recordings: the written form, then what a damaged or hand-made file may hold.
    head = b"I\n1 version\n"
    lists = (b"########### SET START STATE ###########\n########### LIST INTERACTIONS ###########\n"
             b"# FORMAT:\n# <interaction source> <time since recording start> <interaction enum value> "
             b"<number of params to follow> (<optional: param 1> <optional: param 2> ...)\n")
    return {
        "written.txt": head + lists + b"3 1.500000 2 2 (100.000000 200.000000 )\n3 2.250000 4 3 "
        b"(97.000000 -3.000000 24.000000 )\n",
        "missing_numbers.txt": head + b"3 1.5 4 3 (7.25\n3\n\n  # comment\r\n3 2 1 2\r\n",
        "huge_numbers.txt": head + b"99999999999 1e5 -99999999999 2 (-" + b"9" * 60 + b" 0x10 )\n",
        "huge_count.txt": head + b"3 1 0 2147483647 (1 2 3)\n3 1 0 -5 (1)\n",
        "wrong_version.txt": b"I\n2 version\n3 1 2 2 (1 2 )\n",
    }


def zip_seeds():
    # Unpacks well, but the names are ones the folder listing of the file operations skips.
    return {"colon_names.zip": zip_bytes([("a:b.txt", b"one\n"), ("d/e:f.txt", b"two\n")])}


def main():
    seeds = {
        "zip_mem_fuzz": zip_seeds(),
        "http_response_fuzz": http_seeds(),
        "p7z_fuzz": p7z_seeds(),
        "disc_version_fuzz": disc_version_seeds(),
        "registry_fuzz": registry_seeds(),
        "cmdline_fuzz": cmdline_seeds(),
        "pref_fuzz": pref_seeds(),
        "pref_file_fuzz": pref_file_seeds(),
        "menu_file_fuzz": menu_file_seeds(),
        "recording_fuzz": recording_seeds(),
    }
    for harness, files in seeds.items():
        folder = os.path.join(OUT, harness)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
