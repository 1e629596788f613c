#!/usr/bin/env python3
"""Runs a program in a real pseudo-terminal and reads its screen back through a terminal emulator
(pyte), the way a person at that terminal would see it: glyphs and colours per cell.

Usage: pty_screen.py DIR STEPS PROGRAM
  DIR    the program's current directory; results are written there
  STEPS  a file of steps, one a line:
           keys HEX            write these bytes to the terminal
           screen NAME [WANT]  write the screen to NAME; with WANT (a file of the same form) first
                               wait until the screen shows exactly that
           wait TEXT           wait until TEXT is on the screen
           resize ROWS COLS    resize the window (the program gets SIGWINCH)
           signal NAME         send signal NAME (TERM, HUP, INT) to the program
           exit                wait until the program has ended
A screen file is 25 rows of glyphs, then 25 rows of 80 attribute bytes in hex, in the PC's terms
(low nibble foreground, then background, 0x80 blink), rebuilt from the terminal's colours. Blank
cells keep only their background: their foreground cannot be seen.

The program runs under a shell in the same terminal that saves `stty -a` before and after it
("stty-before", "stty-after") and its exit status ("status"). Also written: "output.raw" (every
byte the terminal received) and "end.txt" (cursor and colour state at the end). Every wait has a
deadline; on a missed one the screen is printed, the program killed and the exit status is 1.
"""
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios
import time

import pyte

ROWS, COLUMNS = 25, 80
DEADLINE = 15.0  # seconds for any one step
# Terminal colour numbers (0-7) to the PC's order: black, blue, green, cyan, red, magenta, brown,
# grey.
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]


class Screen(pyte.Screen):
    """pyte's screen with the SGR state a PC attribute needs (bright foregrounds from 90-97 or
    bold, blink), and REP, which xterm's terminal description lets the renderer use."""

    def __init__(self, rows, columns):
        super().__init__(columns, rows)
        # None is the terminal's own default colour (the renderer's default pair is grey on black).
        self.sgr = {"fg": None, "bright": False, "bold": False, "bg": None, "blink": False,
                    "reverse": False}
        self.last_char = " "

    def draw(self, data):
        if data:
            self.last_char = data[-1]
        super().draw(data)

    def repeat_last(self, *params, **_):
        count = params[0] if params and params[0] else 1
        self.draw(self.last_char * count)

    def select_graphic_rendition(self, *attrs, **_):
        s = self.sgr
        attrs = list(attrs) or [0]
        i = 0
        while i < len(attrs):
            a = attrs[i]
            if a == 0:
                s.update(fg=None, bright=False, bold=False, bg=None, blink=False, reverse=False)
            elif a == 1:
                s["bold"] = True
            elif a == 22:
                s["bold"] = False
            elif a == 5:
                s["blink"] = True
            elif a == 25:
                s["blink"] = False
            elif a == 7:
                s["reverse"] = True
            elif a == 27:
                s["reverse"] = False
            elif 30 <= a <= 37:
                s.update(fg=a - 30, bright=False)
            elif a == 39:
                s.update(fg=None, bright=False)
            elif 90 <= a <= 97:
                s.update(fg=a - 90, bright=True)
            elif 40 <= a <= 47:
                s["bg"] = a - 40
            elif a == 49:
                s["bg"] = None
            elif a in (38, 48):
                i += 2  # 256-colour forms: this renderer does not send them
            i += 1
        fg = 7 if s["fg"] is None else s["fg"]
        bg = 0 if s["bg"] is None else s["bg"]
        if s["reverse"]:
            fg, bg = bg, fg
        bright = s["bright"] or s["bold"]
        # The state travels in the cell's colour fields: fg "F+" is bright, bg "B*" blinks.
        self.cursor.attrs = self.cursor.attrs._replace(
            fg=f"{fg}{'+' if bright else ''}", bg=f"{bg}{'*' if s['blink'] else ''}")

    def at_defaults(self):
        s = self.sgr
        return (s["fg"], s["bg"], s["bright"], s["bold"], s["blink"], s["reverse"]) == (
            None, None, False, False, False, False)


class Stream(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi, b="repeat_last")


def pc_attribute(char):
    fg, bg = char.fg, char.bg
    if fg == "default":
        fg = "7"
    if bg == "default":
        bg = "0"
    bright = fg.endswith("+")
    blink = bg.endswith("*")
    fore = ANSI_TO_PC[int(fg.rstrip("+"))] + (8 if bright else 0)
    back = ANSI_TO_PC[int(bg.rstrip("*"))]
    attr = fore | back << 4 | (0x80 if blink else 0)
    return attr if char.data != " " else attr & 0x70


def screen_text(screen):
    glyphs, attrs = [], []
    for y in range(ROWS):
        line = screen.buffer[y]
        glyphs.append("".join(line[x].data for x in range(COLUMNS)))
        attrs.append(" ".join(f"{pc_attribute(line[x]):02X}" for x in range(COLUMNS)))
    return "\n".join(glyphs + attrs) + "\n"


class Session:
    def __init__(self, directory, program):
        self.dir = directory
        self.screen = Screen(ROWS, COLUMNS)
        self.stream = Stream(self.screen)
        self.raw = bytearray()
        wrapper = ('stty -a > stty-before; "$0"; echo $? > status.tmp; stty -a > stty-after; '
                   'mv status.tmp status')
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(directory)
            os.execv("/bin/sh", ["sh", "-c", wrapper, program])
        self.set_size(ROWS, COLUMNS)
        self.ended = False

    def set_size(self, rows, columns):
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def pump(self, timeout):
        """Feeds whatever arrives within `timeout` seconds to the emulator."""
        if self.ended:
            time.sleep(timeout)
            return
        r, _, _ = select.select([self.fd], [], [], timeout)
        if not r:
            return
        try:
            data = os.read(self.fd, 65536)
        except OSError:  # EIO: the shell has gone, the terminal with it
            data = b""
        if not data:
            self.ended = True
            return
        self.raw += data
        self.stream.feed(data)

    def wait_for(self, ready, what, before_failing=lambda: None):
        deadline = time.monotonic() + DEADLINE
        while not ready():
            if time.monotonic() > deadline:
                before_failing()
                self.fail(what)
            self.pump(0.05)

    def program_pid(self):
        """The program is the shell's one child (a table started from the lobby keeps its pid)."""
        try:
            with open(f"/proc/{self.pid}/task/{self.pid}/children") as f:
                children = f.read().split()
        except OSError:
            return None
        return int(children[0]) if children else None

    def text(self):
        return "\n".join(self.screen.display)

    def fail(self, what):
        sys.stdout.write(f"timed out waiting for {what}; the screen:\n{self.text()}\n")
        self.close()
        sys.exit(1)

    def close(self):
        with open(os.path.join(self.dir, "output.raw"), "wb") as f:
            f.write(self.raw)
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        child = self.program_pid()
        if child:
            os.kill(child, signal.SIGKILL)
        try:
            os.waitpid(self.pid, 0)
        except ChildProcessError:
            pass
        os.close(self.fd)

    def run(self, step):
        word, _, rest = step.partition(" ")
        if word == "keys":
            os.write(self.fd, bytes.fromhex(rest))
        elif word == "wait":
            self.wait_for(lambda: rest in self.text(), repr(rest))
        elif word == "screen":
            name, _, want = rest.partition(" ")

            def write():
                with open(os.path.join(self.dir, name), "w", encoding="utf-8") as f:
                    f.write(screen_text(self.screen))

            if want:
                with open(want, encoding="utf-8") as f:
                    expected = f.read()
                # What was seen is written even when it never matched: the caller shows the rows.
                self.wait_for(lambda: screen_text(self.screen) == expected, f"the screen {want}",
                              write)
            else:
                self.pump(0.2)
            write()
        elif word == "resize":
            rows, columns = map(int, rest.split())
            self.screen.resize(rows, columns)
            self.set_size(rows, columns)  # the kernel sends the SIGWINCH
        elif word == "signal":
            self.wait_for(lambda: self.program_pid() is not None, "the program to start")
            os.kill(self.program_pid(), getattr(signal, "SIG" + rest))
        elif word == "exit":
            status = os.path.join(self.dir, "status")
            self.wait_for(lambda: os.path.exists(status), "the program to end")
            while not self.ended:  # the shell's last output, then the end of the terminal
                self.pump(0.05)
            with open(os.path.join(self.dir, "end.txt"), "w") as f:
                f.write(f"cursor {'hidden' if self.screen.cursor.hidden else 'visible'}\n")
                f.write(f"colours {'default' if self.screen.at_defaults() else 'changed'}\n")
                f.write(self.text() + "\n")
        else:
            raise SystemExit(f"unknown step: {step}")


def main():
    directory, steps, program = sys.argv[1:4]
    session = Session(directory, program)
    with open(steps, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line:
                session.run(line)
    session.close()


if __name__ == "__main__":
    main()
