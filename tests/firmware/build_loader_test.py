"""The checks that build_loader makes on the compiler's Intel HEX before it trusts it."""

import os
import runpy
import sys
import types
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                      "..", "..", "resources", "loader", "build_loader")

# Run as a module, so its main() stays idle and its functions can be called one by one.
build_loader = types.SimpleNamespace(**runpy.run_path(SCRIPT))


def hex_line(address, data, kind=0):
    raw = bytes([len(data), address >> 8, address & 0xFF, kind]) + bytes(data)
    return ":" + (raw + bytes([-sum(raw) & 0xFF])).hex().upper()


END = ":00000001FF"


class IntelHexTest(unittest.TestCase):
    def test_lines_are_sorted_merged_and_cut_into_loadable_records(self):
        text = "\n".join([
            hex_line(0x0010, range(16)),
            hex_line(0x0000, range(100, 116)),
            hex_line(0x1B00, [1, 2, 3]),
            END,
        ])
        runs = build_loader.merge_runs(build_loader.read_intel_hex(text))
        self.assertEqual(runs, [(0x0000, bytearray(range(100, 116)) + bytearray(range(16))),
                                (0x1B00, bytearray([1, 2, 3]))])

    def test_a_long_run_becomes_records_of_at_most_1023_bytes(self):
        records = build_loader.split_records([(0x0100, bytearray(2500))])
        self.assertEqual([(address, len(data)) for address, data in records],
                         [(0x0100, 1023), (0x04FF, 1023), (0x08FE, 454)])

    def test_refuses_what_cannot_be_loaded_as_it_stands(self):
        good = hex_line(0x0000, [1, 2, 3, 4])
        cases = {
            "checksum": [good[:-2] + "00", END],
            "count": [good[:-4] + good[-2:], END],
            "no end record": [good],
            "extended address": [hex_line(0, [0, 1], kind=4), good, END],
            "overlap": [good, hex_line(0x0002, [9, 9]), END],
            "beyond 8 KB": [hex_line(0x1FFE, [1, 2, 3]), END],
        }
        for name, lines in cases.items():
            with self.subTest(name):
                with self.assertRaises(build_loader.HexError):
                    build_loader.merge_runs(build_loader.read_intel_hex("\n".join(lines)))


if __name__ == "__main__":
    sys.exit(unittest.main())
