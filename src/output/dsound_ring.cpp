// Cursor arithmetic of the DirectSound output's looping buffer.
// Portable: the device glue in dsound_win.cpp reads the cursors and moves the bytes.
#include "output/dsound_ring.h"

#include "engine/mixer_volume.h"

namespace quorbel {

int32_t dsoundVolume(int percent) { return static_cast<int32_t>(directSoundAttenuationFor(percent)); }

void DsoundRing::observe(uint32_t play, uint32_t write, bool running) {
    uint32_t played = ringDistance(cursor_, play);
    cursor_ = play;
    queued_ = played >= queued_ ? 0 : queued_ - played;
    // Everything written is heard or already fetched by the device: what it meets next
    // is old sound, and bytes written at writePos would come a lap late.
    if (running && writePos_ >= 0 && queued_ <= ringDistance(play, write)) starved_ = true;
}

RingSpan DsoundRing::nextWrite(uint32_t writeCursor, bool running) {
    if (writePos_ < 0) {
        writePos_ = 0;
        // Already playing silence: the device has fetched up to its write cursor.
        if (running) moveToWriteCursor(writeCursor);
    } else if (starved_) {
        moveToWriteCursor(writeCursor);
    }
    uint32_t n = kDsoundBufferBytes - queued_;
    if (!running && n > kDsoundStartBytes) n = kDsoundStartBytes;
    uint32_t room = kDsoundBufferBytes - static_cast<uint32_t>(writePos_);
    if (n > room) n = room;
    return {static_cast<uint32_t>(writePos_), n - n % blockAlign_};
}

int DsoundRing::place(uint32_t writeCursor, uint32_t bytes, RingSpan out[2], uint32_t* accepted) {
    if (writePos_ < 0) writePos_ = 0;
    if (starved_) moveToWriteCursor(writeCursor);
    uint32_t room = kDsoundBufferBytes - queued_;
    *accepted = bytes < room ? bytes : room - room % blockAlign_;
    return spansFrom(static_cast<uint32_t>(writePos_), *accepted, out);
}

void DsoundRing::wrote(uint32_t bytes) {
    if (writePos_ < 0) writePos_ = 0;
    writePos_ = static_cast<int32_t>((static_cast<uint32_t>(writePos_) + bytes) % kDsoundBufferBytes);
    queued_ += bytes;
    if (queued_ > kDsoundBufferBytes) queued_ = kDsoundBufferBytes;
    if (bytes) starved_ = false;
}

int DsoundRing::staleSpans(RingSpan out[2]) const {
    if (writePos_ < 0) return 0;  // still the silence the buffer was created with
    return spansFrom(static_cast<uint32_t>(writePos_), kDsoundBufferBytes - queued_, out);
}

void DsoundRing::flush(uint32_t play) {
    cursor_ = play;
    writePos_ = static_cast<int32_t>(play - play % blockAlign_);
    queued_ = 0;
    starved_ = false;
}

void DsoundRing::markDrainStart() {
    if (drainStart_ < 0) drainStart_ = writePos_;
}

RingSpan DsoundRing::tailSilence() const {
    uint32_t at = writePos_ < 0 ? 0 : static_cast<uint32_t>(writePos_);
    uint32_t n = kDsoundBufferBytes - queued_;
    uint32_t room = kDsoundBufferBytes - at;
    if (n > room) n = room;
    return {at, n - n % blockAlign_};  // writePos stays on a frame for a track that joins later
}

bool DsoundRing::drainedAt(uint32_t play) {
    // Only a cursor that went backwards has wrapped: a cursor that has not moved since the
    // last check (the device advances in steps) must not count as a lap.
    if (lastPlay_ >= 0 && static_cast<uint32_t>(lastPlay_) > play) {
        drained_ = true;
    } else {
        lastPlay_ = static_cast<int32_t>(play);
    }
    // Then a little more silence, so that closing the device does not cut what its
    // pipeline still holds behind the cursor.
    if (settled_ >= 0) {
        settled_ += ringDistance(settleCursor_, play);
    } else if (drained_ && static_cast<int64_t>(play) > drainStart_) {
        settled_ = 0;
    }
    settleCursor_ = play;
    return settled_ >= static_cast<int64_t>(tailMargin_);
}

void DsoundRing::resetDrain() {
    settled_ = -1;
    drained_ = false;
    drainStart_ = -1;
    lastPlay_ = -1;
}

int DsoundRing::spansFrom(uint32_t offset, uint32_t bytes, RingSpan out[2]) const {
    if (bytes == 0) return 0;
    uint32_t first = kDsoundBufferBytes - offset;
    if (bytes <= first) {
        out[0] = {offset, bytes};
        return 1;
    }
    out[0] = {offset, first};
    out[1] = {0, bytes - first};
    return 2;
}

void DsoundRing::moveToWriteCursor(uint32_t writeCursor) {
    // The device has already fetched up to its write cursor; new sound is heard soonest there.
    writePos_ = static_cast<int32_t>(writeCursor - writeCursor % blockAlign_);
    queued_ = ringDistance(cursor_, static_cast<uint32_t>(writePos_));
    starved_ = false;
}

}  // namespace quorbel
