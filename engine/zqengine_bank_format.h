/*
 * zqengine_bank_format.h - byte layout of the HRTF bank and of the HRTF sets
 * inside it, with the payload scrambler and the CRC-32 both use.
 *
 * Internal to the engine and its bank tool; not part of the engine's public
 * interface. The engine reads banks and the tool writes them, so both include
 * this one header and agree byte for byte. Plain C (also valid C++), no
 * globals: every function is inline and works only on its arguments.
 *
 * Bank ("TFBCwqm1"), little-endian:
 *   0   8  magic
 *   8   4  entry_count      int32, 1..16
 *   12  4  spare_word       int32, never read (our tool writes 1250)
 *   16  48 zero
 *   64 + 16k  entry k: sample_rate int32 Hz, payload_offset int32 bytes from
 *             the bank's start, payload_size int32 bytes, check_value uint32
 *             (the CRC-32 of the entry's HRTF set with its crc32 field zeroed)
 *
 * Payload: an HRTF set, bzip2-compressed ("BZh9", block size 9) or stored
 * plain, then scrambled: every byte XORed with the low byte of the next
 * output of the scrambler seeded from the entry's check_value. Scrambling
 * twice restores the bytes.
 *
 * HRTF set ("HRTFwqm2"), little-endian, C directions, S samples per HRIR,
 * D candidates per direction cell:
 *   0   8  magic
 *   8   4  hrir_count C           int32
 *   12  4  sample_rate            int32 Hz, equals the entry's rate
 *   16  4  hrir_length S          int32 samples
 *   20  4  crc32                  uint32, CRC-32 of the set with this field 0
 *   24  4  sample_gain            float: value = int16 * gain * 2^-15
 *   28  4  candidates_per_cell D  int32, 1..15
 *   32  32 zero
 *   64             8C     elevations, double degrees, positive upwards
 *   64 + 8C        8C     azimuths, double degrees 0..360 clockwise (90 right)
 *   64 + 16C       4CS    samples int16 [C][S][2] (left, right)
 *   64 + 16C + 4CS 129600D direction table int16 [360][180][D]
 */
#ifndef ZQENGINE_BANK_FORMAT_H
#define ZQENGINE_BANK_FORMAT_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

/* ---- Bank container ---------------------------------------------------- */

#define ZQENGINE_BANK_MAGIC "TFBCwqm1"

enum {
  ZQENGINE_BANK_MAGIC_SIZE = 8,
  ZQENGINE_BANK_ENTRY_COUNT_OFFSET = 8,
  ZQENGINE_BANK_SPARE_WORD_OFFSET = 12,
  ZQENGINE_BANK_HEADER_SIZE = 64,
  ZQENGINE_BANK_ENTRY_SIZE = 16,
  ZQENGINE_BANK_MAX_ENTRIES = 16,
  /* The spare word our tool writes; readers ignore it. */
  ZQENGINE_BANK_SPARE_WORD = 1250,

  /* Field offsets inside one 16-byte entry. */
  ZQENGINE_BANK_ENTRY_SAMPLE_RATE = 0,
  ZQENGINE_BANK_ENTRY_PAYLOAD_OFFSET = 4,
  ZQENGINE_BANK_ENTRY_PAYLOAD_SIZE = 8,
  ZQENGINE_BANK_ENTRY_CHECK_VALUE = 12
};

/* Byte position of entry k in the bank. */
static inline int64_t zqengine_bank_entry_position(int64_t k) {
  return (int64_t)ZQENGINE_BANK_HEADER_SIZE + (int64_t)ZQENGINE_BANK_ENTRY_SIZE * k;
}

/* ---- HRTF set (inner container) ---------------------------------------- */

#define ZQENGINE_HRTF_MAGIC "HRTFwqm2"
/* Magic of an older set layout that readers refuse. */
#define ZQENGINE_HRTF_OLD_MAGIC "HRTFwqm1"
/* A compressed payload starts with these bytes (bzip2, block size 9 only). */
#define ZQENGINE_BZIP2_MAGIC "BZh9"

enum {
  ZQENGINE_HRTF_MAGIC_SIZE = 8,
  ZQENGINE_BZIP2_MAGIC_SIZE = 4,
  ZQENGINE_BZIP2_BLOCK_SIZE = 9,

  ZQENGINE_HRTF_HEADER_SIZE = 64,
  ZQENGINE_HRTF_HRIR_COUNT = 8,
  ZQENGINE_HRTF_SAMPLE_RATE = 12,
  ZQENGINE_HRTF_HRIR_LENGTH = 16,
  ZQENGINE_HRTF_CRC32 = 20,
  ZQENGINE_HRTF_SAMPLE_GAIN = 24,
  ZQENGINE_HRTF_CANDIDATES_PER_CELL = 28,

  ZQENGINE_HRTF_MAX_CANDIDATES = 15,
  /* Direction indices in the table are int16. */
  ZQENGINE_HRTF_MAX_HRIR_COUNT = 32767,

  /* Direction cells: 1 degree of azimuth (0..359) by 1 degree of
       elevation (elevation + 90, 0..179), azimuth-major. */
  ZQENGINE_DIRECTION_AZIMUTH_CELLS = 360,
  ZQENGINE_DIRECTION_ELEVATION_CELLS = 180,
  ZQENGINE_DIRECTION_CELLS = 360 * 180,

  /* Bytes of a scrambled payload the engine restores at a time while it
       decompresses it where it lies. */
  ZQENGINE_RESTORE_CHUNK_SIZE = 65536
};

/* Section positions and sizes of an HRTF set, in 64-bit arithmetic so that
   header values taken from int32 fields give exact results. Negative counts,
   and sizes that would not fit in 62 bits, give -1. */
static inline int64_t zqengine_hrtf_elevations_position(int64_t hrir_count) {
  return hrir_count < 0 ? -1 : (int64_t)ZQENGINE_HRTF_HEADER_SIZE;
}

static inline int64_t zqengine_hrtf_azimuths_position(int64_t hrir_count) {
  return hrir_count < 0 ? -1 : (int64_t)ZQENGINE_HRTF_HEADER_SIZE + 8 * hrir_count;
}

static inline int64_t zqengine_hrtf_samples_position(int64_t hrir_count) {
  return hrir_count < 0 ? -1 : (int64_t)ZQENGINE_HRTF_HEADER_SIZE + 16 * hrir_count;
}

/* Bytes of the samples of one direction (S left/right int16 pairs). */
static inline int64_t zqengine_hrtf_direction_bytes(int64_t hrir_length) {
  return hrir_length < 0 ? -1 : 4 * hrir_length;
}

static inline int64_t zqengine_hrtf_table_position(int64_t hrir_count, int64_t hrir_length) {
  if (hrir_count < 0 || hrir_count > INT32_MAX || hrir_length < 0 || hrir_length > INT32_MAX) return -1;
  /* 4 * C * S overflows 64 bits for the largest int32 pairs. */
  if (hrir_length > 0 && hrir_count > (INT64_MAX / 8) / hrir_length) return -1;
  return zqengine_hrtf_samples_position(hrir_count) + 4 * hrir_count * hrir_length;
}

static inline int64_t zqengine_hrtf_table_bytes(int64_t candidates_per_cell) {
  if (candidates_per_cell < 0 || candidates_per_cell > INT32_MAX) return -1;
  return 2 * (int64_t)ZQENGINE_DIRECTION_CELLS * candidates_per_cell;
}

/* Size of a complete HRTF set, or -1 for negative or out-of-range counts. */
static inline int64_t zqengine_hrtf_set_size(int64_t hrir_count, int64_t hrir_length, int64_t candidates_per_cell) {
  int64_t table = zqengine_hrtf_table_position(hrir_count, hrir_length);
  int64_t table_bytes = zqengine_hrtf_table_bytes(candidates_per_cell);
  if (table < 0 || table_bytes < 0) return -1;
  return table + table_bytes;
}

/* First of the D candidates of direction cell (azimuth_cell, elevation_cell)
   in the direction table, counted in int16 elements. */
static inline int64_t zqengine_direction_cell_start(int azimuth_cell, int elevation_cell, int candidates_per_cell) {
  return (int64_t)candidates_per_cell * ((int64_t)azimuth_cell * ZQENGINE_DIRECTION_ELEVATION_CELLS + elevation_cell);
}

/* ---- Little-endian field access (no alignment needed) ------------------ */

static inline uint32_t zqengine_load_u32(const uint8_t* bytes) {
  return (uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8) | ((uint32_t)bytes[2] << 16) | ((uint32_t)bytes[3] << 24);
}

static inline int32_t zqengine_load_i32(const uint8_t* bytes) {
  uint32_t bits = zqengine_load_u32(bytes);
  int32_t value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

static inline float zqengine_load_f32(const uint8_t* bytes) {
  uint32_t bits = zqengine_load_u32(bytes);
  float value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

static inline double zqengine_load_f64(const uint8_t* bytes) {
  uint64_t bits = (uint64_t)zqengine_load_u32(bytes) | ((uint64_t)zqengine_load_u32(bytes + 4) << 32);
  double value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

static inline int16_t zqengine_load_i16(const uint8_t* bytes) {
  uint16_t bits = (uint16_t)(bytes[0] | (bytes[1] << 8));
  int16_t value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

static inline void zqengine_store_u32(uint8_t* bytes, uint32_t value) {
  bytes[0] = (uint8_t)value;
  bytes[1] = (uint8_t)(value >> 8);
  bytes[2] = (uint8_t)(value >> 16);
  bytes[3] = (uint8_t)(value >> 24);
}

static inline void zqengine_store_i32(uint8_t* bytes, int32_t value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  zqengine_store_u32(bytes, bits);
}

static inline void zqengine_store_f32(uint8_t* bytes, float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  zqengine_store_u32(bytes, bits);
}

static inline void zqengine_store_f64(uint8_t* bytes, double value) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  zqengine_store_u32(bytes, (uint32_t)bits);
  zqengine_store_u32(bytes + 4, (uint32_t)(bits >> 32));
}

static inline void zqengine_store_i16(uint8_t* bytes, int16_t value) {
  uint16_t bits;
  memcpy(&bits, &value, sizeof bits);
  bytes[0] = (uint8_t)bits;
  bytes[1] = (uint8_t)(bits >> 8);
}

/* ---- CRC-32 ------------------------------------------------------------- */

/* Reflected CRC-32, polynomial 0xEDB88320, initial value 0xFFFFFFFF, final
   inversion (the CRC of zlib and ISO-HDLC). Continue a running CRC by passing
   the previous result as crc; start with 0. An empty buffer leaves crc as is,
   so the CRC of nothing is 0. */
static inline uint32_t zqengine_crc32_update(uint32_t crc, const void* data, size_t size) {
  /* Half-byte table: small enough to live in the function. */
  static const uint32_t nibble_table[16] = {
      0x00000000u, 0x1DB71064u, 0x3B6E20C8u, 0x26D930ACu, 0x76DC4190u, 0x6B6B51F4u, 0x4DB26158u, 0x5005713Cu,
      0xEDB88320u, 0xF00F9344u, 0xD6D6A3E8u, 0xCB61B38Cu, 0x9B64C2B0u, 0x86D3D2D4u, 0xA00AE278u, 0xBDBDF21Cu};
  const uint8_t* bytes = (const uint8_t*)data;
  size_t i;
  crc = ~crc;
  for (i = 0; i < size; ++i) {
    crc ^= bytes[i];
    crc = (crc >> 4) ^ nibble_table[crc & 15u];
    crc = (crc >> 4) ^ nibble_table[crc & 15u];
  }
  return ~crc;
}

static inline uint32_t zqengine_crc32(const void* data, size_t size) { return zqengine_crc32_update(0u, data, size); }

/* CRC-32 of an HRTF set as if its crc32 field were zero, without writing to
   it. Sets shorter than the header's crc32 field get the CRC of their bytes
   (they are refused elsewhere before this matters). */
static inline uint32_t zqengine_hrtf_set_crc32(const uint8_t* set, size_t size) {
  static const uint8_t zero_field[4] = {0, 0, 0, 0};
  uint32_t crc;
  if (size < (size_t)ZQENGINE_HRTF_CRC32 + 4) return zqengine_crc32(set, size);
  crc = zqengine_crc32_update(0u, set, (size_t)ZQENGINE_HRTF_CRC32);
  crc = zqengine_crc32_update(crc, zero_field, sizeof zero_field);
  return zqengine_crc32_update(crc, set + ZQENGINE_HRTF_CRC32 + 4, size - (size_t)ZQENGINE_HRTF_CRC32 - 4);
}

/* ---- Payload scrambler --------------------------------------------------- */

/* Xorshift32 (shifts 13, 17, 5) with a multiplicative output mix so that the
   low byte depends on every state bit. The seed is the low 31 bits of the
   entry's check_value; when those are all zero (xorshift would stick at 0)
   the fixed seed below takes their place. */
enum { ZQENGINE_SCRAMBLER_FALLBACK_SEED = 0x5A17C0DEu };

typedef struct zqengine_scrambler {
  uint32_t state;
} zqengine_scrambler;

static inline zqengine_scrambler zqengine_scrambler_seeded(uint32_t check_value) {
  zqengine_scrambler scrambler;
  scrambler.state = check_value & 0x7FFFFFFFu;
  if (scrambler.state == 0u) scrambler.state = (uint32_t)ZQENGINE_SCRAMBLER_FALLBACK_SEED;
  return scrambler;
}

static inline uint32_t zqengine_scrambler_next(zqengine_scrambler* scrambler) {
  uint32_t x = scrambler->state;
  uint32_t mixed;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  scrambler->state = x;
  mixed = x * 0x9E3779B1u;
  return mixed ^ (mixed >> 16);
}

/* Scrambles or restores the next size bytes of a payload from in into out
   (in and out may be the same), continuing the scrambler's sequence: a
   payload may be restored piece by piece. */
static inline void zqengine_scramble_bytes(zqengine_scrambler* scrambler, const uint8_t* in, uint8_t* out,
                                           size_t size) {
  size_t i;
  for (i = 0; i < size; ++i) out[i] = (uint8_t)(in[i] ^ (uint8_t)(zqengine_scrambler_next(scrambler) & 0xFFu));
}

/* Scrambles or restores a payload in place (the operation is its own
   inverse). */
static inline void zqengine_scramble_payload(uint8_t* payload, size_t size, uint32_t check_value) {
  zqengine_scrambler scrambler = zqengine_scrambler_seeded(check_value);
  zqengine_scramble_bytes(&scrambler, payload, payload, size);
}

#endif /* ZQENGINE_BANK_FORMAT_H */
