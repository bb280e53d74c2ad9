// AVI writer: turns the core daemon's recorded frames into an AVI file
// written straight to a stream (a file, or the HTTP answer on a pipe).
//
// The frame descriptor is the 88-byte record the core daemon puts at the
// start of every recording chunk (reply 6173); docs/recording-download.md
// describes it field by field. Every descriptor carries the recording's
// formats, so the writer can lay out the file's streams from the first
// frame it gets.
//
// Layout: RIFF 'AVI ' { LIST hdrl { avih, LIST strl {strh, strf} per stream },
// LIST movi { "00dc" video frames, "01wb" audio frames }, idx1 }.
// On an output that cannot seek (a pipe) the file is written in one pass:
// the RIFF and movi sizes and the frame counts are left 0 ("up to the end
// of the file", which players accept) and no index is written. On a
// regular file the sizes and counts are patched and the index is written at
// the end.
#pragma once

#include <cstdint>
#include <cstdio>

#include "nvr_records.h"

enum {
    QX_FRAME_VIDEO = 1,
    QX_FRAME_AUDIO = 2,

    QX_VIDEO_H264 = 1,
    QX_VIDEO_H265 = 2,

    QX_AUDIO_NONE = 0,
    QX_AUDIO_G711A = 1,   // A-law, 8 bits a sample
    QX_AUDIO_G711U = 2,   // mu-law, 8 bits a sample
    QX_AUDIO_PCM16 = 3,   // signed 16-bit little-endian
};

struct QxFrameDesc {
    int32_t frame_type;    // QX_FRAME_VIDEO or QX_FRAME_AUDIO
    int32_t video_codec;   // QX_VIDEO_*: the recording's video
    int32_t width;         // pixels
    int32_t height;
    int32_t frame_rate;    // video frames a second
    int32_t key_frame;     // 1: a video frame that starts a group of pictures
    int64_t time_us;       // capture time, microseconds since 1970 (UTC)
    int32_t audio_codec;   // QX_AUDIO_*: the recording's audio, NONE for none
    int32_t sample_rate;   // audio samples a second
    int32_t frame_size;    // bytes of this frame's data
    int32_t channels;      // audio channels
    int32_t chn;           // recorder channel, 0-63
    int32_t seq;           // frame number within the recording
    uint8_t reserved0[16];
    uint64_t data_ref;     // the daemon's own; ignored here
    uint8_t reserved1[8];
};
RECORD_SIZE(QxFrameDesc, 88);
RECORD_OFFSET(QxFrameDesc, video_codec, 4);
RECORD_OFFSET(QxFrameDesc, width, 8);
RECORD_OFFSET(QxFrameDesc, height, 12);
RECORD_OFFSET(QxFrameDesc, frame_rate, 16);
RECORD_OFFSET(QxFrameDesc, key_frame, 20);
RECORD_OFFSET(QxFrameDesc, time_us, 24);
RECORD_OFFSET(QxFrameDesc, audio_codec, 32);
RECORD_OFFSET(QxFrameDesc, sample_rate, 36);
RECORD_OFFSET(QxFrameDesc, frame_size, 40);
RECORD_OFFSET(QxFrameDesc, channels, 44);
RECORD_OFFSET(QxFrameDesc, chn, 48);
RECORD_OFFSET(QxFrameDesc, seq, 52);
RECORD_OFFSET(QxFrameDesc, data_ref, 72);

struct QxAvi;

// Starts an AVI file on the stream (nothing is written until the first
// frame or the close). nullptr when fp is missing or memory is short.
QxAvi *qx_avi_open_fp(FILE *fp);

// Writes one frame: desc->frame_size bytes of data. A frame of a stream the
// file does not have (audio in a recording without audio) is skipped. 0,
// or -1 for a bad frame or a write error; after a write error every later
// call fails at once.
int qx_avi_write_fp_ex(QxAvi *avi, const QxFrameDesc *desc, const void *data);

// Ends the file (the header alone when no frame came), patches the sizes
// and writes the index when the stream can seek, flushes and frees the
// writer. 0, or -1 when anything could not be written.
int qx_avi_close_fp(QxAvi *avi);
