#pragma once
// Recycled storage for the game objects that come and go during play (aliens, bullets, debris):
// a freed object's memory goes onto a free list of its class and the next object of that class
// takes it, so a running game stops allocating once it has seen its busiest moment. Memory is
// kept for the life of the process. The game runs on one thread; the list has no lock.
#include <cstddef>
#include <new>

namespace wendry {

template <class T>
class TObjectPool {
public:
    static void* operator new(std::size_t size) {
        // A derived class of another size does not share the list.
        if (size != sizeof(T)) return ::operator new(size);
        if (FreeList) {
            Node* node = FreeList;
            FreeList = node->Next;
            return node;
        }
        return ::operator new(sizeof(T) < sizeof(Node) ? sizeof(Node) : sizeof(T));
    }

    static void operator delete(void* memory, std::size_t size) noexcept {
        if (!memory) return;
        if (size != sizeof(T)) {
            ::operator delete(memory);
            return;
        }
        Node* node = static_cast<Node*>(memory);
        node->Next = FreeList;
        FreeList = node;
    }

private:
    struct Node {
        Node* Next;
    };
    static inline Node* FreeList = nullptr;
};

}  // namespace wendry
