// The engine's doubly linked list of opaque pointers. A list is a head
// field holding its first node (null when empty). Each node's back field
// holds the address of the field that points at it, the head field itself
// for the first node, so unlinking never asks whether a node is first. The
// list owns its nodes, never their data.
#pragma once

#include "engine/status.h"

struct PtrNode {
    PtrNode* next;
    PtrNode** back;
    void* data;
};

// The head field of an empty list.
PtrNode* PtrListCreate();
// Links a new node first and returns it; null when memory runs out (the
// list is unchanged).
PtrNode* PtrListInsert(PtrNode** head, void* data);
// Unlinks and frees node; returns the list's first node after it, which the
// caller stores back into the head field.
PtrNode* PtrListRemove(PtrNode* first, PtrNode* node);
// The first node holding data, or null.
PtrNode* PtrListFind(PtrNode* first, const void* data);
// Empties the head field and frees every node (not the data).
EngineStatus PtrListFree(PtrNode* first);
