#pragma once

// What texture loading (TEX_load.cpp) shares with the texture object's own code (TEX_obj.cpp). Not for
// other callers.

// True when the thread layer is not running or the caller is the main thread.
bool TEX_on_main_thread();

// Counts a texture whose `loaded` changed from 0 to 1.
void TEX_count_loaded();

// Hands a GL name to the main thread for deletion (the kill queue, which must exist). Any thread.
void TEX_queue_kill(unsigned name);

// A picture as the upload sees it: GL pixel format, top-level width and height, padding bytes after each
// row, whether the mipmap chain follows in the same buffer, and the layer count.
struct TEX_upload_desc
{
    unsigned format = 0;
    int width = 0, height = 0, pad = 0, has_mips = 0, depth = 1;
};

// Bytes of one level (without padding) of `format` at width x height, with `channel_bytes` bytes per
// channel of uncompressed data; 4 x 4 blocks for the S3TC formats; 0 for a format it does not know.
int TEX_level_bytes(unsigned format, int width, int height, int channel_bytes = 1);

// Bytes of the whole picture, the mipmap chain included when `has_mips` is set.
int TEX_picture_bytes(const TEX_upload_desc& desc);

// Halves (factor 2) or keeps (factor 1) each side of an uncompressed picture in place by averaging boxes.
void TEX_halve_in_place(TEX_upload_desc& desc, unsigned char* pixels, int factor_x, int factor_y);
