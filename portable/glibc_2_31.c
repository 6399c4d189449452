/* What the static C++ runtime of this compiler takes from a newer C library
   than the oldest one the Linux binaries run on (glibc 2.31). The runtime was
   built against the compiler's own system and refers to these; defined here,
   hidden, inside each binary, they keep its imports within glibc 2.31. */
#define _GNU_SOURCE
#include <elf.h>
#include <link.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/random.h>

#define HIDDEN __attribute__((visibility("hidden")))

/* glibc 2.32 sets this to 1 while a process has a single thread, and the
   runtime then skips atomic operations on reference counts. 0 says "more
   than one thread" always: the atomic path, right in every case. */
HIDDEN char __libc_single_threaded = 0;

/* glibc 2.36: std::random_device's "arc4random" source. The kernel's
   generator, as glibc's own is built on it. */
HIDDEN uint32_t arc4random(void) {
    uint32_t value = 0;
    unsigned char* at = (unsigned char*)&value;
    size_t left = sizeof value;
    while (left > 0) {
        ssize_t got = getrandom(at, left, 0);
        if (got > 0) {
            at += got;
            left -= (size_t)got;
        }
    }
    return value;
}

/* glibc 2.35: the unwinder asks which loaded object holds an address and
   where its exception tables are; if this fails it has no other way, so
   it must not. The same answer, found as older unwinders did, through the
   program headers of every loaded object. The layout is glibc's for x86-64
   (no data base, no entry count). */
struct dl_find_object {
    unsigned long long dlfo_flags;
    void* dlfo_map_start;
    void* dlfo_map_end;
    struct link_map* dlfo_link_map;
    void* dlfo_eh_frame;
    unsigned long long reserved[7];
};

struct search {
    uintptr_t address;
    struct dl_find_object* result;
    int found;
};

static int visit(struct dl_phdr_info* info, size_t size, void* data) {
    (void)size;
    struct search* search = data;
    uintptr_t start = UINTPTR_MAX, end = 0, frame = 0;
    int inside = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)* header = &info->dlpi_phdr[i];
        uintptr_t from = info->dlpi_addr + header->p_vaddr;
        if (header->p_type == PT_LOAD) {
            uintptr_t to = from + header->p_memsz;
            if (from < start) start = from;
            if (to > end) end = to;
            if (search->address >= from && search->address < to) inside = 1;
        } else if (header->p_type == PT_GNU_EH_FRAME) {
            frame = from;
        }
    }
    if (!inside) return 0;
    search->result->dlfo_flags = 0;
    search->result->dlfo_map_start = (void*)start;
    search->result->dlfo_map_end = (void*)end;
    search->result->dlfo_link_map = NULL;
    search->result->dlfo_eh_frame = (void*)frame;
    search->found = 1;
    return 1;
}

#if !defined(__x86_64__)
#error "the layout of struct dl_find_object above is that of x86-64"
#endif

HIDDEN int _dl_find_object(void* address, struct dl_find_object* result) {
    struct search search = {(uintptr_t)address, result, 0};
    dl_iterate_phdr(visit, &search);
    return search.found ? 0 : -1;
}
