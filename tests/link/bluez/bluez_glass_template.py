'''BlueZ as the app meets it in the tests, for python-dbusmock.

The bluez5 template (object manager, adapters, devices, the profile manager), plus what it lacks:
the GATT and LE advertising managers on each adapter. Beside them, methods on the interface
org.velquin.TestBluez of "/" through which a test plays BlueZ: handing a glass's connection to
the app's serial-port profile, writing and reading the app's GATT characteristics, and listing
the calls the app made on BlueZ. Calls into the app go out from this process, which owns
org.bluez, as they do from bluetoothd.
'''

import os

import dbus

from dbusmock import mockobject
# Imported by name so that the template's own methods (AddAdapter, AddDevice, ...) are offered too.
from dbusmock.templates.bluez5 import (  # noqa: F401
    AddAdapter, AddDevice, ConnectDevice, DisconnectDevice, RemoveAdapter, RemoveDevice, load as bluez5_load)

BUS_NAME = 'org.bluez'
MAIN_OBJ = '/'
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

TEST_IFACE = 'org.velquin.TestBluez'
ADAPTER_IFACE = 'org.bluez.Adapter1'
GATT_MANAGER_IFACE = 'org.bluez.GattManager1'
ADVERTISING_MANAGER_IFACE = 'org.bluez.LEAdvertisingManager1'


def load(mock, parameters):
    bluez5_load(mock, parameters)


def _app(self, name, path):
    return self.connection, name, path


@dbus.service.method(TEST_IFACE, in_signature='sb', out_signature='o')
def AddLeAdapter(self, device_name, powered):
    '''An adapter as BlueZ 5.66 shows one with LE: GATT and advertising managers beside Adapter1.'''
    path = AddAdapter(self, device_name, 'velquin-test')
    adapter = mockobject.objects[path]
    adapter.AddMethods(GATT_MANAGER_IFACE, [
        ('RegisterApplication', 'oa{sv}', '', ''),
        ('UnregisterApplication', 'o', '', ''),
    ])
    adapter.AddMethods(ADVERTISING_MANAGER_IFACE, [
        ('RegisterAdvertisement', 'oa{sv}', '', ''),
        ('UnregisterAdvertisement', 'o', '', ''),
    ])
    adapter.props[GATT_MANAGER_IFACE] = dbus.Dictionary({}, signature='sv')
    adapter.props[ADVERTISING_MANAGER_IFACE] = dbus.Dictionary({
        'ActiveInstances': dbus.Byte(0),
        'SupportedInstances': dbus.Byte(5),
        'SupportedIncludes': dbus.Array(['tx-power', 'local-name'], signature='s'),
    }, signature='sv')
    adapter.props[ADAPTER_IFACE]['Powered'] = dbus.Boolean(powered)
    return path


@dbus.service.method(TEST_IFACE, in_signature='o', out_signature='as')
def CallsOn(self, path):
    '''The methods the app called on the object at `path`, as "Method arg0", oldest first.'''
    calls = []
    for _, method, args in mockobject.objects[str(path)].call_log:
        calls.append(str(method) + (' ' + str(args[0]) if args else ''))
    return calls


@dbus.service.method(TEST_IFACE, in_signature='sooh', out_signature='')
def HandOver(self, app, profile, device, fd):
    '''A glass connected over RFCOMM: its socket goes to the app's Profile1.NewConnection.'''
    number = fd.take()
    try:
        self.connection.call_blocking(str(app), str(profile), 'org.bluez.Profile1', 'NewConnection', 'oha{sv}',
                                      (device, dbus.types.UnixFd(number), dbus.Dictionary({}, signature='sv')),
                                      timeout=20)
    finally:
        os.close(number)


@dbus.service.method(TEST_IFACE, in_signature='sso', out_signature='')
def CallProfile(self, app, method, device):
    '''Profile1.RequestDisconnection(device), or Release when `method` is "Release".'''
    if method == 'Release':
        self.connection.call_blocking(str(app), '/org/velquin/serial_port', 'org.bluez.Profile1', 'Release', '', (),
                                      timeout=20)
    else:
        self.connection.call_blocking(str(app), '/org/velquin/serial_port', 'org.bluez.Profile1', str(method), 'o',
                                      (device,), timeout=20)


@dbus.service.method(TEST_IFACE, in_signature='soayo', out_signature='')
def WriteValue(self, app, characteristic, value, device):
    '''The glass wrote `value` into the app's characteristic.'''
    self.connection.call_blocking(str(app), str(characteristic), 'org.bluez.GattCharacteristic1', 'WriteValue',
                                  'aya{sv}', (dbus.ByteArray(bytes(value)),
                                              dbus.Dictionary({'device': dbus.ObjectPath(device)}, signature='sv')),
                                  timeout=20)


@dbus.service.method(TEST_IFACE, in_signature='sos', out_signature='ay')
def CallCharacteristic(self, app, characteristic, method):
    '''StartNotify, StopNotify or ReadValue on the app's characteristic (ReadValue's bytes back).'''
    if method == 'ReadValue':
        return dbus.ByteArray(bytes(self.connection.call_blocking(
            str(app), str(characteristic), 'org.bluez.GattCharacteristic1', 'ReadValue', 'a{sv}',
            (dbus.Dictionary({}, signature='sv'),), timeout=20, byte_arrays=True)))
    self.connection.call_blocking(str(app), str(characteristic), 'org.bluez.GattCharacteristic1', str(method), '',
                                  (), timeout=20)
    return dbus.ByteArray(b'')
