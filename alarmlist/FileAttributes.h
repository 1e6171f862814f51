#pragma once

namespace kelvo {

/// Gives the file open at `to` what the file open at `from` has besides its
/// bytes: owner and group, permission bits, access ACL and extended attributes.
/// False when any of them could not be given as it is, e.g. when the saver may
/// not give a file to the old one's owner.
bool copyFileAttributes(int from, int to);

} // namespace kelvo
