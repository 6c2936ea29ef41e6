#pragma once

// JPEG compression of one movie frame into memory. Each compressor belongs to one thread at a time;
// compressors share nothing, so several run in parallel. libjpeg's own errors (a size it cannot encode)
// fail the one compression, never the process.

struct WIN_avi_compressor
{
    int width;
    int height;
    int quality;     // 1 to 100
    int ycbcr_input; // 1: the rows hold Y, Cb, Cr bytes; otherwise R, G, B
};

// A compressor of frames of width x height pixels. Owned by the caller until WIN_avi_compressor_destroy.
WIN_avi_compressor* WIN_avi_compressor_create(int width, int height, int quality, int ycbcr_input);

// Compresses the rows of `input` (3 bytes a pixel, top row first, rows packed) into `output`, which holds
// width x height x 3 bytes. Answers the JPEG's length, or -1 when it would not fit: then "Error: JPEG
// compressor ran out of buffer space" goes to standard error, the frame is unusable, and nothing is written
// past the end of `output`. A libjpeg error (a side of 0 or beyond 65,500) also answers -1, with
// "Error: JPEG compressor failed: " and the library's message on standard error.
int WIN_avi_compressor_compress(WIN_avi_compressor* compressor, const unsigned char* input,
                                unsigned char* output);

// Frees the compressor; null does nothing.
void WIN_avi_compressor_destroy(WIN_avi_compressor* compressor);
