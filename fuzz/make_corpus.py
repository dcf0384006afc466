#!/usr/bin/env python3
"""Writes the seed inputs of every fuzz target into fuzz/corpus/<target>/.

Seeds are small hand-made cases of each input kind; what fuzzing finds worth
keeping is merged in beside them (scripts/fuzz.sh prints how). A seed's file
name says what it holds. Lab files are Windows-1251 text with CR LF line ends,
as Windows editors save them. Several files of one lab folder go into one
input: each "@@ NAME" line starts the next file (fuzz/fuzz_support.h).
"""
import io
import os
import struct
import sys
import zipfile
import zlib

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(TOP, "fuzz", "corpus")


def ansi(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("cp1251")


def lab(files):
    """One input from (name, bytes) pairs; the first one's name is implied."""
    out = files[0][1]
    for name, data in files[1:]:
        out += b"\n@@ " + name.encode() + b"\n" + data
    return out


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


def inifile():
    write("fuzz_inifile", "header", ansi("[Header]\nTitle=Лабораторная работа\nAuthor=Кафедра\n"))
    write("fuzz_inifile", "values", ansi('[A]\n  Key = " quoted "  \nEmpty=\nHex=$FF\nX=0x7FFFFFFF\n'
                                          "Neg=-2147483648\nReal=1,5E-5\nPoint=3.25\nBool=2\n=novalue\n"))
    write("fuzz_inifile", "case-and-twins", ansi("[sect]\nkey=1\nKEY=2\n[SECT]\nkey=3\n[Сек]\nКлюч=а\n"))
    write("fuzz_inifile", "line-ends", b"[A]\rk=v\r[B]\nk=w\n[C]\r\nk=x\r\n[D")
    write("fuzz_inifile", "long-value", ansi("[L]\nV=" + "я" * 3000 + "\n"))
    write("fuzz_inifile", "many-names", ansi("".join("[S%04d]\nK%d=%d\n" % (i, i, i) for i in range(40))))
    write("fuzz_inifile", "no-section", ansi("k=v\n[ spaced ] tail\n k2 = v2 \n"))


def conversions():
    def text(locale, s):
        return bytes([locale]) + s.encode()

    cases = {
        "int": text(0, "123"), "int-min": text(1, "-2147483648"), "int-over": text(0, "2147483648"),
        "hex": text(0, "$FFFFFFFF"), "hex-0x": text(1, " 0x7fffffff"), "hex-sign": text(0, "-$10"),
        "real-comma": text(1, "1,5E-5"), "real-point": text(0, " -3.25e+2 "), "real-big": text(1, "1E308"),
        "format-file": text(0, "c%3.3d.q%3.3d.v*.q"), "format-text": text(2, "%s: %d (%-8.3f) %%"),
        "format-real": text(4, "%f %.0f %5s"), "format-bad": text(6, "%x %"),
    }
    for name, data in cases.items():
        write("fuzz_conversions", name, data)
    write("fuzz_conversions", "double-bits", bytes([1]) + struct.pack("<d", 12345.678901234567))
    write("fuzz_conversions", "double-tiny", bytes([0]) + struct.pack("<d", 5e-324))


def labfiles():
    names = ["Readme.txt", "TWIN.TXT", "twin.txt", "sub\\inner.htm", "SUB\\DEEP\\X.Q", "..\\outside\\secret.txt",
             "C:\\x", "c:x", "\\\\server\\share", "/etc/passwd", "link_out", "link_dir_out\\secret.txt",
             "link_sub\\Inner.htm", "pipe", "link_loop", "link_dangling", "c001.q001.v*.q", "C001.Q00?.*",
             "ПАПКА\\файл.TXT", ".\\.\\labwork.lbw", "", "sub\\link_back", "sub\\..\\labwork.lbw"]
    for i, name in enumerate(names):
        write("fuzz_labfiles", "%02d" % i, name.encode())


def labrequest():
    """A request path of a lab page, then after a line feed the first bytes of a document."""
    html = b"<html><head><title>x</title></head><body></body></html>"
    cases = {
        "css": (b"/quest.css", b"body { color: navy }"), "case": (b"/QUEST.Css", b""),
        "page": (b"/Page.htm", html), "page-utf8": (b"/page.HTM", b'<meta charset="utf-8">' + html),
        "page-1251": (b"/twin.htm", b"<meta http-equiv=Content-Type content='text/html; charset=windows-1251'>"),
        "backslashes": (b"/Img\\PIC.png", b"\x89PNG\r\n"), "deep": (b"/img/deep/X.JPG", b"\xff\xd8\xff"),
        "cyrillic": ("/папка/файл.HTML".encode(), html), "picture": ("/рисунок.png".encode(), b""),
        "no-extension": (b"/noext", html), "folder": (b"/folder.htm", b""), "climb": (b"/../outside/secret.htm", b""),
        "climb-inside": (b"/img/../../outside/secret.htm", b""), "absolute": (b"//etc/passwd", b""),
        "drive": (b"/C:/quest.css", b""), "share": (b"/\\\\server\\share\\quest.css", b""),
        "link-in": (b"/link_in.css", b""), "link-folder": (b"/LINK_IMG\\pic.png", b""), "link-out": (b"/link_out.htm", b""),
        "link-folder-out": (b"/link_dir_out/secret.htm", b""), "dangling": (b"/link_dangling.htm", b""),
        "loop": (b"/link_loop.htm", b""), "pipe": (b"/pipe.htm", b""), "root": (b"/", b""), "empty": (b"", html),
        "late-charset": (b"/page.htm", b" " * 9000 + b"<meta charset=koi8-r>"),
    }
    for name, (request, head) in cases.items():
        write("fuzz_labrequest", name, request + b"\n" + head)


SEPARATOR = "<!--END-->"


def questions():
    description = ansi("[Header]\nTitle=Тест\n[Quiz]\nType=Examination\nIdentifier=1\nQuestions=3\nHeading=Тест допуска\n")
    range_file = ansi("a=RAND()\nb = 2\n%s\n<p>Вопрос 1 <input name=q1></p>\n%s\nq1=да\n" % (SEPARATOR, SEPARATOR))
    variant_a = ansi("<p>Вопрос 2</p>\n<input type=radio name=q2 value=1>\n%s\nq2=1\n" % SEPARATOR)
    variant_b = b"<p>LF only</p>\n" + SEPARATOR.encode() + b"\nq2=2\nq3=x"
    variant_cr = b"<p>CR only</p>\r" + SEPARATOR.encode() + b"\rq3=\xe0"
    write("fuzz_questions", "quiz", lab([("labwork.lbw", description), ("c001.q001.range.q", range_file),
                                         ("c001.q002.vA.q", variant_a), ("c001.q002.vB.q", variant_b),
                                         ("c001.q003.v.q", variant_cr)]))
    write("fuzz_questions", "no-separator", lab([("labwork.lbw", description), ("c001.q001.v1.q", ansi("<p>x</p>\n"))]))
    write("fuzz_questions", "empty-blocks", lab([("labwork.lbw", ansi("[Q]\nIdentifier=0\nQuestions=1\n")),
                                                 ("c000.q001.range.q", ansi("%s\n%s\n" % (SEPARATOR, SEPARATOR)))]))
    write("fuzz_questions", "no-questions", ansi("[Q]\nQuestions=-5\nAttempts=2\n"))


SCHEMA = """[SchemaHeader]
Title=Схема измерения
ImageFile=scheme.png
StartFrom=__v1
[Meter]
Class=Measurement
Title=Измеритель мощности
Unit=мВт
Left=10
Top=20
[Knob]
Class=Passive
Title=Ток накачки
Identifier=I
Ajustable=1
Min=0
Max=1,5E2
Value=12,5
[Zone]
Class=Area
Hint=Источник
Width=-1
[Other]
Class=Unknown
[__v1]
Title=Вариант 1
ImageFile=v1.png
Meter=RAND()
meter=2
Knob=RAND()*RAND()
[__v2]
Meter=
"""


def schema():
    write("fuzz_schema", "schema", ansi(SCHEMA))
    write("fuzz_schema", "missing-start", ansi("[SchemaHeader]\nStartFrom=__none\n[__a]\nX=RAND()RAND(\n"))
    write("fuzz_schema", "two-schemas", lab([("schema.sch", ansi("[schemaheader]\n[__v]\nA=1\n")),
                                             ("labwork.lbw", ansi("[Header]\n[E1]\nType=Experiment\nSchemaFile=schema.sch\n"
                                                                  "[E2]\nType=Experiment\nSchemaFile=SCHEMA.SCH\n"))]))


class DosName(zipfile.ZipInfo):
    """A member named in the DOS Cyrillic code page (IBM866), as Russian
    Windows tools store names: without the UTF-8 flag."""

    def _encodeFilenameFlags(self):
        return self.filename.encode("cp866"), self.flag_bits & ~0x800


def zipped(members, comment=b""):
    """A ZIP archive from (name, data, options) triples."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        archive.comment = comment
        for name, data, options in members:
            info = (DosName if options.get("dos") else zipfile.ZipInfo)(name)
            info.compress_type = options.get("method", zipfile.ZIP_DEFLATED)
            if "mode" in options:
                info.external_attr = options["mode"] << 16
                info.create_system = 3
            archive.writestr(info, data)
    return buffer.getvalue()


def zip64(archive):
    """The archive with Zip64 end records (a Zip64 end record, its locator,
    and an end record whose fields all point to them), and with each
    central-directory entry giving its local header's offset in a Zip64
    extra field, as writers of large archives do."""
    end = archive.rindex(b"PK\x05\x06")
    count, size, offset = struct.unpack("<HII", archive[end + 10:end + 20])
    entries = b""
    at = offset
    for _ in range(count):
        name_length, extra_length, comment_length = struct.unpack("<HHH", archive[at + 28:at + 34])
        fields_end = at + 46 + name_length + extra_length
        local = struct.unpack("<I", archive[at + 42:at + 46])[0]
        extra = struct.pack("<HHQ", 1, 8, local)
        entries += (archive[at:at + 30] + struct.pack("<H", extra_length + len(extra)) + archive[at + 32:at + 42]
                    + struct.pack("<I", 0xFFFFFFFF) + archive[at + 46:fields_end] + extra
                    + archive[fields_end:fields_end + comment_length])
        at = fields_end + comment_length
    zip64_end = b"PK\x06\x06" + struct.pack("<QHHIIQQQQ", 44, 45, 45, 0, 0, count, count, len(entries), offset)
    locator = b"PK\x06\x07" + struct.pack("<IQI", 0, offset + len(entries), 1)
    end_record = b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0)
    return archive[:offset] + entries + zip64_end + locator + end_record


def unzip():
    plain = zipped([("labwork.lbw", ansi("[Header]\nTitle=Лаб\n"), {}), ("guide.htm", b"<html></html>", {"method": zipfile.ZIP_STORED})])
    write("fuzz_unzip", "plain", plain)
    write("fuzz_unzip", "empty", b"PK\x05\x06" + b"\0" * 18)
    write("fuzz_unzip", "folders", zipped([("a/", b"", {}), ("a/b/c.txt", b"deep", {}), ("d/c.txt", b"later twin", {})]))
    write("fuzz_unzip", "leaving-names", zipped([("../up.txt", b"up", {}), ("/abs.txt", b"abs", {}), ("..", b"dots", {}),
                                                 ("a/..", b"x", {}), ("ok.txt", b"ok", {})]))
    write("fuzz_unzip", "symlink", zipped([("link", b"/etc/passwd", {"mode": 0o120777}), ("link", b"file now", {})]))
    damaged = bytearray(zipped([("crc.txt", b"checked text " * 8, {"method": zipfile.ZIP_STORED})]))
    damaged[40] ^= 0xFF  # a byte of the stored data: the check value no longer matches
    write("fuzz_unzip", "bad-crc", bytes(damaged))
    write("fuzz_unzip", "truncated", plain[: len(plain) // 2])
    write("fuzz_unzip", "self-extracting", b"MZ" + b"\0" * 62 + plain)
    write("fuzz_unzip", "spanned", b"PK\x07\x08" + plain)
    write("fuzz_unzip", "cyrillic-names", zipped([("\u0442\u0435\u043e\u0440\u0438\u044f.htm", b"x", {})]))
    write("fuzz_unzip", "raw-deflate", b"PK\x03\x04" + zlib.compress(b"no archive at all")[2:])
    dos = {"dos": True}
    write("fuzz_unzip", "ibm866-names", zipped([("ЛАБ\\labwork.lbw", ansi("[Header]\nTitle=Лаб\n"), dos),
                                                 ("ЛАБ\\страницы\\Теория.htm", b"<html></html>", dos),
                                                 ("СХЕМА.INI", b"[SchemaHeader]", dos),
                                                 ("ЛАБ\\схема.ini", b"later twin", dos)]))
    write("fuzz_unzip", "zip64-end-records", zip64(plain))
    write("fuzz_unzip", "zip64-ibm866-names", zip64(zipped([("Отчёт.txt", b"dos name", dos),
                                                            ("report.txt", b"plain name", {})])))


def labwork():
    demo = os.path.join(TOP, "examples", "demo-lab")
    files = [("labwork.lbw", open(os.path.join(demo, "labwork.lbw"), "rb").read())]
    for name in sorted(os.listdir(demo)):
        if name != "labwork.lbw" and not name.endswith(".png"):
            files.append((name, open(os.path.join(demo, name), "rb").read()))
    write("fuzz_labwork", "demo-lab", lab(files))
    write("fuzz_labwork", "locks", ansi("[HEADER]\nAuthor=\n[A]\nType=Information\nIdentifier=300\nRequiredChapters=2 ,3\n"
                                        "[B]\nType=Information\nIdentifier=-1\nRequiredChapters=44,,255,\nDocument=a.htm\n"
                                        "[C]\nType=information\n[D]\nType=Examination\nIdentifier=0x2C\nRequiredChapters=1\n")
            + b"\n@@ a.htm\n<html><body>\0hidden</body></html>")
    write("fuzz_labwork", "utf8-page", lab([("labwork.lbw", ansi("[Header]\n[I]\nType=Information\nDocument=p.htm\n")),
                                            ("p.htm", "\ufeff<html><head><meta charset=utf-8></head><body>Привет</BODY></html>".encode())]))


def main():
    for make in (inifile, conversions, labfiles, questions, schema, unzip, labwork, labrequest):
        make()
    return 0


if __name__ == "__main__":
    sys.exit(main())
