'''A private system bus for one test, with BlueZ played by python-dbusmock.

Run with the Debian python (/usr/bin/python3). Prints "address=ADDRESS" once the bus (and, unless
--no-bluez, the mock BlueZ with its template beside this file) is up, then waits until its
standard input closes or it is asked to end, and takes both down. Nothing of it outlives the
test: the test holds the other end of its standard input.
'''

import argparse
import os
import signal
import subprocess
import sys

from dbusmock import DBusTestCase


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--no-bluez', action='store_true', help='a bus without BlueZ on it')
    args = parser.parse_args()

    DBusTestCase.start_system_bus()
    bus_pid = DBusTestCase.system_bus_pid
    mock = None
    try:
        if not args.no_bluez:
            template = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'bluez_glass_template.py')
            mock, _ = DBusTestCase.spawn_server_template(template, {}, stdout=subprocess.DEVNULL)
        print('address=' + os.environ['DBUS_SYSTEM_BUS_ADDRESS'], flush=True)
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
        try:
            sys.stdin.read()
        except (ValueError, OSError):
            pass
    finally:
        if mock:
            mock.terminate()
            try:
                mock.wait(5)
            except subprocess.TimeoutExpired:
                mock.kill()
        DBusTestCase.stop_dbus(bus_pid)


if __name__ == '__main__':
    main()
