# The line's settings, read time-out and exclusive flag of a terminal, as
# another program sees them: one line to compare before and after a run.
# Usage: python3 line_state.py /dev/pts/N
import fcntl, os, struct, sys, termios

TIOCGEXCL = 0x80045440

fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
attrs = termios.tcgetattr(fd)
flag = bytearray(4)
fcntl.ioctl(fd, TIOCGEXCL, flag)
print(attrs[:6], attrs[6][termios.VMIN], attrs[6][termios.VTIME], struct.unpack("i", flag)[0])
