#!/usr/bin/env python3
"""Writes the zip fixtures of the archive tests into this folder.

The archives are made with Python's own zipfile module (a peer independent of minizip), then
some are damaged byte by byte. Run it again only to change the fixtures: the tests read the
committed files.
"""
import os
import struct
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXED_TIME = (2009, 1, 5, 12, 30, 0)


def track_bytes(count):
    return bytes((i * 7 + i // 256) % 256 for i in range(count))


KML = ('<?xml version="1.0" encoding="UTF-8"?>\n<kml xmlns="http://earth.google.com/kml/2.1">'
       '<Document><name>2009-01-05</name></Document></kml>\n').encode() * 20


def write(name, members):
    """members: (entry name, bytes, compression) in archive order."""
    path = os.path.join(HERE, name)
    with zipfile.ZipFile(path, 'w') as archive:
        for entry, data, method in members:
            info = zipfile.ZipInfo(entry, FIXED_TIME)
            info.compress_type = method
            info.external_attr = 0x10 if entry.endswith('/') else 0x20
            archive.writestr(info, data)
    return path


def patch(path, offset, data):
    with open(path, 'r+b') as archive:
        archive.seek(offset)
        archive.write(data)


def find_all(path, signature):
    content = open(path, 'rb').read()
    found, start = [], 0
    while True:
        at = content.find(signature, start)
        if at < 0:
            return found
        found.append(at)
        start = at + 1


LOCAL = b'PK\x03\x04'
CENTRAL = b'PK\x01\x02'
STORED, DEFLATED = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED


def patch_both_headers(path, index, local_offset, central_offset, data):
    """Writes data at the given field offsets of the index-th local and central header."""
    patch(path, find_all(path, LOCAL)[index] + local_offset, data)
    patch(path, find_all(path, CENTRAL)[index] + central_offset, data)


def main():
    write('deflated.zip', [('Doc.kml', KML, DEFLATED), ('today/', b'', STORED),
                           ('today/track.0', track_bytes(70000), DEFLATED),
                           ('stored.bin', track_bytes(300), STORED),
                           ('r\u00e9sum\u00e9.txt', b'utf-8 name', DEFLATED)])

    path = write('bad_crc.zip', [('today/track.0', track_bytes(5000), DEFLATED)])
    patch_both_headers(path, 0, 14, 16, struct.pack('<I', 0x12345678))

    path = write('long_size.zip', [('today/track.0', track_bytes(5000), DEFLATED)])
    patch_both_headers(path, 0, 22, 24, struct.pack('<I', 6000))

    path = write('short_size.zip', [('today/track.0', track_bytes(5000), DEFLATED)])
    patch_both_headers(path, 0, 22, 24, struct.pack('<I', 4000))

    path = write('huge_size.zip', [('today/track.0', track_bytes(5000), DEFLATED)])
    patch_both_headers(path, 0, 22, 24, struct.pack('<I', 0xFFFFFFF0))

    path = write('bad_offset.zip', [('today/track.0', track_bytes(5000), DEFLATED)])
    patch(path, find_all(path, CENTRAL)[0] + 42, struct.pack('<I', 0x7FFF0000))

    path = write('big_compressed.zip', [('today/track.0', track_bytes(5000), DEFLATED)])
    patch_both_headers(path, 0, 18, 20, struct.pack('<I', 0x7FFF0000))

    path = write('truncated.zip', [('today/track.0', track_bytes(5000), DEFLATED)])
    content = open(path, 'rb').read()
    open(path, 'wb').write(content[:len(content) // 2])

    write('traversal.zip', [('../x', b'x', DEFLATED), ('/abs', b'abs', DEFLATED),
                            ('a\\..\\..\\b', b'b', DEFLATED), ('..', b'up', DEFLATED),
                            ('dir/..', b'up', DEFLATED), ('dir/.', b'here', DEFLATED),
                            ('dir/', b'', STORED), ('ok.txt', b'ok', DEFLATED)])

    write('skin.zip', [('pic.bmp', track_bytes(1000), STORED),
                       ('Default.SKIN', b'skin file bytes', STORED),
                       ('later.png', track_bytes(10), STORED),
                       ('icons/arrow.png', b'arrow', STORED)])

    write('deflated_first.zip', [('pic.bmp', track_bytes(1000), DEFLATED),
                                 ('default.skin', b'skin file bytes', STORED)])

    path = write('stored_bad_crc.zip', [('default.skin', b'skin file bytes', STORED)])
    patch(path, find_all(path, LOCAL)[0] + 14, struct.pack('<I', 0x12345678))

    # Names that compare alike (the first wins), a member with a damaged CRC, and a stored
    # member behind a deflated one (beyond the walk).
    path = write('stored_index.zip', [('Pic.bmp', b'first', STORED), ('a/b.gif', b'bee', STORED),
                                      ('pic.BMP', b'second', STORED),
                                      ('bad.bmp', b'damaged', STORED),
                                      ('c.gif', KML, DEFLATED), ('after.gif', b'behind', STORED)])
    patch(path, find_all(path, LOCAL)[3] + 14, struct.pack('<I', 0x12345678))

    path = write('stored_long_size.zip', [('default.skin', b'skin file bytes', STORED)])
    patch(path, find_all(path, LOCAL)[0] + 18, struct.pack('<II', 0x100000, 0x100000))


if __name__ == '__main__':
    main()
