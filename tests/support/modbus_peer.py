#!/usr/bin/python3
# A Modbus server for the masters' tests: "tcp PORT" serves Modbus TCP on 127.0.0.1:PORT,
# "rtu DEVICE" serves Modbus RTU on a serial device (one end of a pseudo-terminal pair).
# Unit 1 holds: coils 1,0,1,1,0,0,0,0,0,1; discrete inputs 0,1,1,0; holding registers
# 100, 513, 65535, 0...; input registers 7, 8, 9, 10 (ten of each; address 0 is the first).
import logging
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server import StartSerialServer, StartTcpServer
from pymodbus.transaction import ModbusRtuFramer

logging.basicConfig(level=logging.CRITICAL)


def pad(values, n=10):
    return values + [0] * (n - len(values))


store = ModbusSlaveContext(
    co=ModbusSequentialDataBlock(0, pad([1, 0, 1, 1, 0, 0, 0, 0, 0, 1])),
    di=ModbusSequentialDataBlock(0, pad([0, 1, 1, 0])),
    hr=ModbusSequentialDataBlock(0, pad([100, 513, 65535])),
    ir=ModbusSequentialDataBlock(0, pad([7, 8, 9, 10])),
    zero_mode=True,
)
context = ModbusServerContext(slaves={1: store}, single=False)

if sys.argv[1] == "tcp":
    StartTcpServer(context=context, address=("127.0.0.1", int(sys.argv[2])))
else:
    StartSerialServer(context=context, framer=ModbusRtuFramer, port=sys.argv[2], baudrate=9600,
                      timeout=0.005)
