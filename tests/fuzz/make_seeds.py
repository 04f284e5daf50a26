#!/usr/bin/env python3
# Writes the hand-made seeds of tests/fuzz/corpus/: one small file per chunk
# family, so the fuzzer starts with every decoder reachable.
import os
import struct

def u16(v): return struct.pack('<H', v)
def u32(v): return struct.pack('<I', v)
def f32(*vs): return b''.join(struct.pack('<f', v) for v in vs)
def name(s): return s.encode() + b'\0'
def chunk(cid, payload=b''): return u16(cid) + u32(6 + len(payload)) + payload
def track(cid, keys, body): return chunk(cid, u16(0) * 5 + u16(keys) + u16(0) + body)
def key(frame, flags, splines, data): return u16(frame) + u16(0) + u16(flags) + splines + data

tri = chunk(0x4110, u16(3) + f32(0, 0, 0, 1, 0, 0, 0, 1, 0))
faces = chunk(0x4120, u16(1) + u16(0) + u16(1) + u16(2) + u16(7)
              + chunk(0x4130, name('Mat') + u16(1) + u16(0)) + chunk(0x4150, u32(0x80000001)))
mesh = chunk(0x4100, tri + faces + chunk(0x4140, u16(1) + f32(0.5, 1)) + chunk(0x4160, f32(*range(12)))
             + chunk(0x4111, u16(0)) + chunk(0x4165, b'\1') + chunk(0x4170, b''))
light = chunk(0x4000, name('Lamp') + chunk(0x4600, f32(1, 2, 3) + chunk(0x4610, f32(4, 5, 6, 7, 8))
                                           + chunk(0x0010, f32(1, 1, 1))))
camera = chunk(0x4000, name('Cam') + chunk(0x4700, f32(1, 2, 3, 4, 5, 6, 7, 8)))
material = chunk(0xAFFF, chunk(0xA000, name('Mat')) + chunk(0xA020, chunk(0x0011, b'\xff\x80\x00'))
                 + chunk(0xA200, chunk(0xA300, name('a.bmp'))))
keyframer = chunk(0xB000, chunk(0xB008, u32(0) + u32(100)) + chunk(0xB002,
    chunk(0xB010, name('Box') + u16(0x4000) + u16(0) + u16(0xFFFF)) + chunk(0xB013, f32(1, 2, 3))
    + track(0xB020, 1, key(0, 0x21, f32(0.5, 2), f32(1, 2, 3)))
    + track(0xB021, 1, key(5, 0, b'', f32(1, 0, 0, 1)))
    + track(0xB022, 1, key(9, 0x1F, f32(1, 2, 3, 4, 5), f32(1, 1, 1)))
    + track(0xB026, 1, key(2, 0, b'', name('Obj')))
    + track(0xB029, 1, u16(3) + u16(1) + u16(2)) + chunk(0xB030, u16(7)))
    + chunk(0xB003, track(0xB023, 1, key(1, 0, b'', f32(45))) + track(0xB024, 1, key(1, 0, b'', f32(0)))))

seeds = {
    'box88.3ds': chunk(0x4D4D, chunk(0x3D3D, chunk(0x4000, name('Box') + chunk(0x4100, tri + chunk(0x4120, u16(1) + u16(0) + u16(1) + u16(2) + u16(7)))))),
    'scene.3ds': chunk(0x4D4D, chunk(0x3D3E, u32(3)) + chunk(0x3D3D, material + chunk(0x4000, name('A') + mesh)
                                                            + chunk(0x4000, name('B') + mesh) + light + camera)
                       + keyframer),
    'nested.3ds': b''.join(u16(0x4D4D) + u32(6 * (40 - i)) for i in range(40)),
    'short-lengths.3ds': u16(0x4111) + u32(3) + chunk(0x4D4D, chunk(0x4111)) + u16(0x4D4D) + u32(0xFFFFFFF0),
}
here = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus')
os.makedirs(here, exist_ok=True)
for file, data in seeds.items():
    with open(os.path.join(here, 'seed-' + file), 'wb') as out:
        out.write(data)
