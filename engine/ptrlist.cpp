/*
 * Links, finds, unlinks and frees list nodes through the address kept in back, so a head field
 * must not move while its list has nodes.
 */
#include "engine/ptrlist.h"

#include "engine/alloc.h"

PtrNode* PtrListCreate() { return nullptr; }

PtrNode* PtrListInsert(PtrNode** head, void* data) {
    auto* node = EngineNewRecord<PtrNode>();
    if (!node) return nullptr;
    node->next = *head;
    node->back = head;
    node->data = data;
    if (node->next) node->next->back = &node->next;
    *head = node;
    return node;
}

PtrNode* PtrListRemove(PtrNode* first, PtrNode* node) {
    PtrNode* next = node->next;
    *node->back = next;
    if (next) next->back = node->back;
    EngineFree(node);
    return node == first ? next : first;
}

PtrNode* PtrListFind(PtrNode* first, const void* data) {
    for (PtrNode* node = first; node; node = node->next) {
        if (node->data == data) return node;
    }
    return nullptr;
}

// Given a later node instead of the first, this cuts the list there and frees only the tail.
EngineStatus PtrListFree(PtrNode* first) {
    if (!first) return kStatusOk;
    *first->back = nullptr;
    while (first) {
        PtrNode* next = first->next;
        EngineFree(first);
        first = next;
    }
    return kStatusOk;
}
