#pragma once

#include <cstdint>
#include <string>

// MD5 digests (RFC 1321) and the text form of a file signature.
//
// A context is plain data owned by its caller; the routines keep no shared state, so any number of
// digests may run at once on different threads as long as each context stays with one thread.
// None of the routines blocks, allocates or fails.
//
// Signature text: the 16 digest bytes as 32 lowercase hexadecimal digits with no separator. The words
// "NONE" (no file on disk) and "GONE" (the release removes the file) stand in for a signature;
// signatures compare as exact, case-sensitive texts.

struct MD5Context
{
    uint32_t bits[2];         // message bits fed so far, modulo 2^64, low word first
    uint32_t state[4];        // chaining values A, B, C, D
    unsigned char buffer[64]; // bytes of the current, not yet complete block
    unsigned char digest[16]; // the result, valid after MD5Final
};

static const char* const MD5_SIG_NONE = "NONE";
static const char* const MD5_SIG_GONE = "GONE";

// Starts a digest: bit count 0, state set to the initial values.
void MD5Init(MD5Context* ctx);

// Feeds `length` bytes. The count is 16 bits wide, so one call feeds at most 65535 bytes; use
// MD5UpdateWide for larger buffers.
void MD5Update(MD5Context* ctx, const void* data, uint16_t length);

// Feeds `length` bytes (0 to 2^31 - 1) in pieces of at most 65535 bytes; the digest equals that of
// one update over the whole buffer. A length of 0 or less feeds nothing.
void MD5UpdateWide(MD5Context* ctx, const char* data, int length);

// Pads the message, appends its bit count and stores the 16-byte digest in `ctx->digest`. The context
// is only to be read afterwards.
void MD5Final(MD5Context* ctx);

// The signature text of a finished context's digest.
std::string md5_sig_text(const MD5Context* ctx);

// The signature text of the bytes of `text`.
std::string md5_it(const std::string& text);
