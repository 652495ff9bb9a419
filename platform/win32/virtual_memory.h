#pragma once
// Stand-in for the reserve / commit / decommit / release calls of VirtualAlloc and
// VirtualFree. A reservation is address space without access; committed pages are readable
// and writable and read as zero when first touched; decommitted pages lose their content.
// Failures return false (or null) with errno set, as the system calls leave it.
#include <cstddef>
#include <cstdint>

namespace platform {

// The system page size in bytes.
int64_t GetSystemPageSize();

// Reserves size bytes (a multiple of the page size, above 0). Null on failure.
void* VirtualReserve(std::size_t size);

// Makes whole pages of a reservation readable and writable. On failure the pages keep no
// access, as before the call.
bool VirtualCommit(void* address, std::size_t size);

// Drops the content of committed pages and takes their access away again.
bool VirtualDecommit(void* address, std::size_t size);
// Drops the content of committed pages, which stay readable and writable and read as zero
// again; they take no memory until next touched. A reader on another thread sees the old bytes
// or zeros, never a fault. False when the system refuses (the pages are then as they were).
bool VirtualZero(void* address, std::size_t size);

// Returns the whole reservation that starts at base. Unknown bases are refused (false).
bool VirtualRelease(void* base);

// The bytes of the reservation that starts at base; 0 for any other address.
std::size_t VirtualReservationSize(const void* base);

}  // namespace platform
