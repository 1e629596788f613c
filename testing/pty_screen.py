#!/usr/bin/env python3
"""Runs a program in a real pseudo-terminal and reads its screen back through a terminal emulator
(pyte), the way a person at that terminal would see it: glyphs and colours per cell.

Usage: pty_screen.py DIR STEPS PROGRAM
       pty_screen.py --serve ROWS COLUMNS COMMAND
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

With --serve, COMMAND (a line for sh, run in the current directory) gets a terminal of ROWS x
COLUMNS, which takes UTF-8 when the locale (LC_ALL, LC_CTYPE, LANG) does, and the caller asks
questions, one a line on standard input; each answer is its length in bytes on a line, then those
bytes. The terminal is read all the while, so the program never waits for the caller:
  keys HEX        write these bytes to the terminal               -> nothing
  key NAME        the bytes an xterm sends for the key NAME (F1-F12, Home, End, Up, Down, Left,
                  Right, BTab, BSpace, Enter, Escape, Tab, C-a..C-z; the cursor keys as the
                  program's cursor-key mode asks)                 -> nothing, or why not
  screen          the rows, without their trailing blanks, one a line
  history         the lines scrolled or cleared off the normal screen, then the screen
  cells           per row a line of cells joined by 0x1e, each glyph, foreground, background and
                  flags (b bold, k blink, r reverse) joined by 0x1f; the colours as SGR numbers
  state           "alternate on|off", "cursor visible|hidden", "colours default|changed",
                  "at ROW COLUMN" (the cursor, from 1)
  raw             every byte the terminal received
  resize ROWS COLS   resize the window (the program gets SIGWINCH)
  pid             the process id of the shell, which COMMAND's exec replaces
  status          "" while it runs, then its exit status (128 + N after signal N)
The end of standard input ends the program (its whole process group) and the helper.
With PTY_SCREEN_SYNC=1 in its environment the terminal answers as one with synchronized output
does: the state of mode 2026 ("set or reset") and the device attributes, each when asked.
"""
import copy
import fcntl
import os
import select
import signal
import struct
import sys
import termios
import time
from collections import defaultdict, namedtuple

import pyte
from pyte.screens import StaticDefaultDict

ROWS, COLUMNS = 25, 80
DEADLINE = 15.0  # seconds for any one step
# Terminal colour numbers (0-7) to the PC's order: black, blue, green, cyan, red, magenta, brown,
# grey.
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]


# The SGR state as the program sent it: foreground (30-37, 90-97, 39 the default), background
# (40-47, 100-107, 49), then bold, blink and reverse.
DEFAULT_SGR = (39, 49, False, False, False)


class Cell(namedtuple("Cell", pyte.screens.Char._fields + ("sgr",))):
    """pyte's character with the SGR state it was drawn in beside the colour fields."""
    __slots__ = ()

    def __new__(cls, data, fg="default", bg="default", bold=False, italics=False,
                underscore=False, strikethrough=False, reverse=False, sgr=DEFAULT_SGR):
        return super().__new__(cls, data, fg, bg, bold, italics, underscore, strikethrough,
                               reverse, sgr)


class Screen(pyte.Screen):
    """pyte's screen with the SGR state a PC attribute needs (bright foregrounds from 90-97 or
    bold, blink), REP, which xterm's terminal description lets the renderer use, and what a
    program leaves behind as a person would find it: the alternate screen (switched by 1049, 1047
    and 47) kept apart from the normal one, and the lines scrolled or cleared off the normal screen
    kept as its history."""

    ALTERNATE_MODES = {1049 << 5, 1047 << 5, 47 << 5}

    def __init__(self, rows, columns):
        self.sgr = {"fg": None, "bright": False, "bold": False, "bg": None, "blink": False,
                    "reverse": False}
        self.last_char = " "
        self.history = []        # lines gone off the top of the normal screen, oldest first
        self.normal = None       # the normal screen's buffer and cursor while the alternate shows
        super().__init__(columns, rows)

    @property
    def default_char(self):
        return Cell(data=" ", reverse=pyte.modes.DECSCNM in self.mode)

    def reset(self):
        super().reset()
        self.cursor.attrs = self.default_char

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
        sgr = (39 if s["fg"] is None else (90 if s["bright"] else 30) + s["fg"],
               49 if s["bg"] is None else 40 + s["bg"], s["bold"], s["blink"], s["reverse"])
        self.cursor.attrs = self.cursor.attrs._replace(
            fg=f"{fg}{'+' if bright else ''}", bg=f"{bg}{'*' if s['blink'] else ''}", sgr=sgr)

    def at_defaults(self):
        s = self.sgr
        return (s["fg"], s["bg"], s["bright"], s["bold"], s["blink"], s["reverse"]) == (
            None, None, False, False, False, False)

    def line_text(self, y):
        line = self.buffer[y]
        return "".join(line[x].data for x in range(self.columns)).rstrip()

    def index(self):
        top, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
        if self.normal is None and top == 0 and self.cursor.y == bottom:
            self.history.append(self.line_text(0))
        super().index()

    def erase_in_display(self, how=0, *args, **kwargs):
        # A cleared normal screen goes into the history, as a terminal keeping scrollback does:
        # what was drawn there cannot vanish unseen.
        if self.normal is None and how in (2, 3):
            lines = [self.line_text(y) for y in range(self.lines)]
            while lines and not lines[-1]:
                lines.pop()
            self.history.extend(lines)
        super().erase_in_display(how, *args, **kwargs)
        # pyte erases only the cells a line has held so far; the terminal (xterm, with back colour
        # erase) paints every cell of the erased lines in the current colours.
        whole = {0: range(self.cursor.y + 1, self.lines), 1: range(self.cursor.y)}.get(
            how, range(self.lines))
        for y in whole:
            line = self.buffer[y]
            for x in range(self.columns):
                line[x] = self.cursor.attrs

    def set_mode(self, *modes, **kwargs):
        super().set_mode(*modes, **kwargs)
        if kwargs.get("private") and self.normal is None and \
                self.ALTERNATE_MODES & {m << 5 for m in modes}:
            self.normal = (self.buffer, copy.copy(self.cursor))
            self.buffer = defaultdict(lambda: StaticDefaultDict(self.default_char))
            self.dirty.update(range(self.lines))

    def reset_mode(self, *modes, **kwargs):
        super().reset_mode(*modes, **kwargs)
        if kwargs.get("private") and self.normal is not None and \
                self.ALTERNATE_MODES & {m << 5 for m in modes}:
            self.buffer, cursor = self.normal
            self.normal = None
            if 1049 in modes:  # 1049 brings the cursor back as it was; 47 and 1047 leave it
                self.cursor = cursor
                self.ensure_hbounds()
                self.ensure_vbounds()
            self.dirty.update(range(self.lines))

    def text(self):
        return "\n".join(self.line_text(y) for y in range(self.lines))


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



def spawn(rows, columns, argv, directory=None):
    """Starts argv on a new terminal of rows x columns as its controlling terminal; returns its
    process id and the terminal's master end. The size is set before the program runs, so that
    even its first look at the terminal finds it."""
    master, slave = os.openpty()
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    pid = os.fork()
    if pid == 0:
        try:
            os.close(master)
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(slave, fd)
            if slave > 2:
                os.close(slave)
            if directory:
                os.chdir(directory)
            os.execv(argv[0], argv)
        finally:
            os._exit(127)
    os.close(slave)
    return pid, master


class Session:
    def __init__(self, directory, program):
        self.dir = directory
        self.screen = Screen(ROWS, COLUMNS)
        self.stream = Stream(self.screen)
        self.raw = bytearray()
        wrapper = ('stty -a > stty-before; "$0"; echo $? > status.tmp; stty -a > stty-after; '
                   'mv status.tmp status')
        self.pid, self.fd = spawn(ROWS, COLUMNS, ["/bin/sh", "-c", wrapper, program], directory)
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


def xterm_key(name, application_cursor):
    """The bytes an xterm sends for the key `name`, or None for a name it does not know."""
    cursor = {"Up": "A", "Down": "B", "Right": "C", "Left": "D", "Home": "H", "End": "F"}
    if name in cursor:
        return ("\x1bO" if application_cursor else "\x1b[") + cursor[name]
    functions = {"F1": "\x1bOP", "F2": "\x1bOQ", "F3": "\x1bOR", "F4": "\x1bOS",
                 "F5": "\x1b[15~", "F6": "\x1b[17~", "F7": "\x1b[18~", "F8": "\x1b[19~",
                 "F9": "\x1b[20~", "F10": "\x1b[21~", "F11": "\x1b[23~", "F12": "\x1b[24~",
                 "BTab": "\x1b[Z", "BSpace": "\x7f", "Enter": "\r", "Escape": "\x1b",
                 "Tab": "\t", "Space": " "}
    if name in functions:
        return functions[name]
    if len(name) == 3 and name.startswith("C-") and name[2].isalpha():
        return chr(ord(name[2].lower()) & 0x1F)
    if len(name) == 1:
        return name
    return None


def cell_fields(cell):
    fg, bg, bold, blink, reverse = getattr(cell, "sgr", DEFAULT_SGR)
    flags = ("b" if bold else "") + ("k" if blink else "") + ("r" if reverse else "")
    return "\x1f".join((cell.data, str(fg), str(bg), flags))


class Server:
    """A program on a terminal of its own, answering questions about what it shows."""

    def __init__(self, rows, columns, command):
        self.screen = Screen(rows, columns)
        self.stream = Stream(self.screen)
        # The terminal is what the locale says it is: without UTF-8 it honours the line-drawing
        # set shifted in by SO, which pyte ignores in UTF-8.
        locale = os.environ.get("LC_ALL") or os.environ.get("LC_CTYPE") or \
            os.environ.get("LANG") or ""
        self.stream.use_utf8 = locale.upper().replace("-", "").endswith("UTF8")
        self.raw = bytearray()
        self.status = None
        self.answers_sync = os.environ.get("PTY_SCREEN_SYNC") == "1"
        self.asked_upto = 0  # raw bytes already searched for questions
        self.pid, self.fd = spawn(rows, columns, ["/bin/sh", "-c", command])
        fl = fcntl.fcntl(self.fd, fcntl.F_GETFL)
        fcntl.fcntl(self.fd, fcntl.F_SETFL, fl | os.O_NONBLOCK)
        self.open = True

    def set_size(self, rows, columns):
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def pump(self):
        """Feeds the emulator whatever the terminal holds; notes the program's end."""
        while self.open:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                break
            except OSError:  # EIO: every holder of the terminal has gone
                data = b""
            if not data:
                self.open = False
                break
            self.raw += data
            self.stream.feed(data)
            if self.answers_sync:
                self.answer_questions()
        if self.status is None:
            pid, raw = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status = (os.WEXITSTATUS(raw) if os.WIFEXITED(raw)
                               else 128 + os.WTERMSIG(raw))
                self.pump()  # what it wrote before it ended is all in the terminal now

    def answer(self, line):
        word, _, rest = line.partition(" ")
        s = self.screen
        if word == "keys":
            return self.write(bytes.fromhex(rest))
        if word == "key":
            keys = xterm_key(rest, (1 << 5) in s.mode)
            if keys is None:
                return f"no such key: {rest}"
            return self.write(keys.encode("latin-1"))
        if word == "screen":
            return "".join(s.line_text(y) + "\n" for y in range(s.lines))
        if word == "history":
            return "".join(line + "\n" for line in s.history) + \
                "".join(s.line_text(y) + "\n" for y in range(s.lines))
        if word == "cells":
            return "".join("\x1e".join(cell_fields(s.buffer[y][x]) for x in range(s.columns)) +
                           "\n" for y in range(s.lines))
        if word == "state":
            return (f"alternate {'off' if s.normal is None else 'on'}\n"
                    f"cursor {'hidden' if s.cursor.hidden else 'visible'}\n"
                    f"colours {'default' if s.at_defaults() else 'changed'}\n"
                    f"at {s.cursor.y + 1} {s.cursor.x + 1}\n")
        if word == "raw":
            return bytes(self.raw)
        if word == "resize":
            rows, columns = map(int, rest.split())
            s.resize(rows, columns)
            self.set_size(rows, columns)  # the kernel sends the SIGWINCH
            return ""
        if word == "pid":
            return str(self.pid)
        if word == "status":
            return "" if self.status is None else str(self.status)
        return f"unknown question: {line}"

    QUESTIONS = ((b"\x1b[?2026$p", b"\x1b[?2026;2$y"), (b"\x1b[c", b"\x1b[?62;22c"))

    def answer_questions(self):
        """Answers the questions in the bytes that came since the last look, in their order."""
        found = []
        for question, reply in self.QUESTIONS:
            at = self.raw.find(question, self.asked_upto)
            while at >= 0:
                found.append((at, reply))
                at = self.raw.find(question, at + 1)
        for _, reply in sorted(found):
            os.write(self.fd, reply)
        # A question cut between two reads is found whole next time.
        self.asked_upto = max(self.asked_upto, len(self.raw) - 16)

    def serve(self):
        try:
            self.answer_all()
        except OSError:  # the caller has gone away: the program goes with it
            pass
        self.close()

    def answer_all(self):
        pending = b""
        while True:
            r, _, _ = select.select([0] + ([self.fd] if self.open else []), [], [],
                                    None if self.status is not None and not self.open else 0.05)
            self.pump()
            if 0 not in r:
                continue
            data = os.read(0, 65536)
            if not data:
                return
            pending += data
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                self.pump()
                reply = self.answer(line.decode("utf-8"))
                reply = reply if isinstance(reply, bytes) else reply.encode("utf-8")
                out = str(len(reply)).encode() + b"\n" + reply
                while out:
                    out = out[os.write(1, out):]

    def close(self):
        try:
            os.killpg(self.pid, signal.SIGKILL)  # the program and anything it started
        except (ProcessLookupError, PermissionError):
            pass
        if self.status is None:
            os.waitpid(self.pid, 0)
        os.close(self.fd)

    def write(self, data):
        if not self.open:  # Linux takes bytes for a terminal nobody holds: nobody will read them
            return "cannot type: the terminal has closed"
        try:
            os.write(self.fd, data)
            return ""
        except OSError as e:  # the program has gone, and the terminal with it
            return f"cannot type: {e.strerror}"


def main():
    if sys.argv[1] == "--serve":
        rows, columns, command = sys.argv[2:5]
        Server(int(rows), int(columns), command).serve()
        return
    directory, steps, program = sys.argv[1:4]
    session = Session(directory, program)
    with open(steps, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line:
                session.run(line)
    session.close()


if __name__ == "__main__":
    main()
