// Root passes every permission check: a run whose permissions must fail is
// made without those powers, as a user's own run would be. For a child
// process: the powers are not given back.
#pragma once

#include <cstdlib>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

inline void without_file_powers()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3];
    if (syscall(SYS_capget, &header, data) != 0) {
        std::abort();
    }
    for (int power : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        data[power / 32].effective &= ~(1u << (power % 32));
        data[power / 32].permitted &= ~(1u << (power % 32));
    }
    if (syscall(SYS_capset, &header, data) != 0) {
        std::abort();
    }
}
