// Background readers of the load queues: at most two threads, each reading
// the requests in its 50 slots a chunk at a time with positioned reads.
// Every operation and every chunk read holds the reader's lock, so once an
// operation returns the thread no longer touches what it removed. Reader ids
// are 1-based.
#pragma once

#include <cstdint>

constexpr int kAsyncReaderSlots = 50;

// Reader states.
constexpr int kReaderIdle = 0;     // looks for a slot with bytes to read
constexpr int kReaderReading = 3;
constexpr int kReaderPaused = 5;   // starts no read until resumed
constexpr int kReaderStop = 6;

bool AsyncReaderInit(int count);
void AsyncReaderTerm();
// A new reader with its thread: its id, or -1 when every record is in use.
int AsyncReaderCreate(int chunkSize, int rate);
void AsyncReaderDestroy(int id);

// Adds a read of length bytes at offset of file into destination; key names
// the requester. The slot, or -1 when all are used.
int AsyncReaderAppend(int id, int file, const void* key, void* destination, int32_t length, int64_t offset);
// The same at position; the slots from there on move up one place.
int AsyncReaderInsert(int id, int position, int file, const void* key, void* destination, int32_t length,
                      int64_t offset);
// The first slot with that file, key and offset (its destination to
// *destination when given), or -1.
int AsyncReaderFind(int id, int file, const void* key, int64_t offset, void** destination);
// True when the slot has read all its bytes, or has stopped because the file
// ended or failed (*failed then true). *position: offset + bytes done, or -1
// for a bad slot.
bool AsyncReaderStatus(int id, int slot, int64_t* position, bool* failed = nullptr);
void AsyncReaderRemove(int id, int slot);
// Empties every slot; the number dropped.
int AsyncReaderFlush(int id);
// Pauses nest: a reader resumes at its last resume.
void AsyncReaderPause(int id);
void AsyncReaderResume(int id);
void AsyncReaderPauseAll(bool pause);

// For tests: the reader's state, used slots and passes of its thread.
int AsyncReaderState(int id);
int AsyncReaderCount(int id);
uint32_t AsyncReaderPasses(int id);
