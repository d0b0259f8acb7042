#!/usr/bin/python3
"""How long a screen reader waits, from the start of larkhaven on a stored draft of 200 expenses,
until it finds the last card by its name through AT-SPI without scrolling (the time includes the
accessibility walk itself). Figures only: min, median and max of RUNS starts.

Run inside an X server and a private D-Bus session:
    xvfb-run -a scripts/with-keyring bench/last_card_by_name.py build/bundle/larkhaven [RUNS]
"""
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from larkhaven_accessibility import application, start, stop  # noqa: E402
from larkhaven_long_report import EXPENSES, last_card, store_draft  # noqa: E402


def once(program):
    with tempfile.TemporaryDirectory() as data_home:
        store_draft(data_home)
        began = time.monotonic()
        process = start(program, data_home)
        try:
            last_card(application(process))
            return (time.monotonic() - began) * 1000
        finally:
            stop(process)


def main(program, runs):
    times = sorted(once(program) for _ in range(runs))
    print(f"larkhaven start to card {EXPENSES} found by name through AT-SPI, {runs} runs: "
          f"min {times[0]:.0f} ms, median {statistics.median(times):.0f} ms, max {times[-1]:.0f} ms")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 5)
