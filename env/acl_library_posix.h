#pragma once

// libacl's and libattr's functions, loaded on first use: a run that keeps
// no file's access control list or extended attributes never loads them.

#include <acl/libacl.h>
#include <attr/error_context.h>
#include <attr/libattr.h>
#include <sys/acl.h>

namespace quorvel {

// The functions of libacl, then of libattr, that the Env calls.
#define QUORVEL_ACL_FUNCTIONS(X) \
  X(acl_cmp)                     \
  X(acl_free)                    \
  X(acl_from_mode)               \
  X(acl_get_entry)               \
  X(acl_get_fd)                  \
  X(acl_get_perm)                \
  X(acl_get_permset)             \
  X(acl_get_qualifier)           \
  X(acl_get_tag_type)            \
  X(perm_copy_fd)
#define QUORVEL_ATTR_FUNCTIONS(X) \
  X(attr_copy_check_permissions)  \
  X(attr_copy_fd)

// Pointers to those functions, under their own names.
struct AclLibrary {
#define QUORVEL_ACL_POINTER(name) decltype(&::name) name;
  QUORVEL_ACL_FUNCTIONS(QUORVEL_ACL_POINTER)
  QUORVEL_ATTR_FUNCTIONS(QUORVEL_ACL_POINTER)
#undef QUORVEL_ACL_POINTER
};

// The functions, the libraries loaded on the first call from any thread;
// null when a library or a function cannot be had, then and on every later
// call.
const AclLibrary* Acl();

}  // namespace quorvel
