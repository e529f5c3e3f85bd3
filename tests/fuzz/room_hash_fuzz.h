// Fuzz harness of the room hash loader (_load_room_hash_bytes, the part of
// _xchn1try that reads the file's bytes), over a fixed room: the 4 x 5 x 3 m
// box as six faces, source at (0.7, -1.3, 0.4), listener at the centre,
// response length 4096.
//
// Input: one control byte, then the body.
//   bit 0      the harness appends the body's CRC-32, so that mutations
//              reach every check behind the CRC; otherwise the body is the
//              whole file
//   bits 1..2  the configuration's (split_order, top_order): (1, 3), (1, 4),
//              (2, 4), (1, 2)
//   bit 3      listener_pose_mode 0 instead of 2
//   bit 4      the faces do not obstruct
#ifndef SONARITH_ROOM_HASH_FUZZ_H
#define SONARITH_ROOM_HASH_FUZZ_H

#include <cstddef>
#include <cstdint>
#include <vector>

enum : uint8_t {
  kRoomFuzzAppendCrc = 1,
  kRoomFuzzOrdersShift = 1,
  kRoomFuzzPoseModeZero = 8,
  kRoomFuzzNotObstructing = 16,
};

// Runs one input; traps (a fuzz finding) when the loader breaks a promise: a
// refused file that changed the work area's list, or a loaded list with an
// entry outside the configuration's orders, a path of the wrong length, a
// face from outside the room, or a non-finite image.
void room_hash_fuzz_one(const uint8_t* data, size_t size);

// The room hash file (CRC included) that the search of the fuzz room writes
// for this control byte's configuration, orders 0..top_order-1. Empty when
// the search or the saver fails.
std::vector<uint8_t> room_hash_fuzz_file(uint8_t control);

#endif  // SONARITH_ROOM_HASH_FUZZ_H
