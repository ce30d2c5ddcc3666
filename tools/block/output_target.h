// The file -o names, written so that nothing but its target changes: the
// kind of node at the path, its links, its mode and its other names stay.
#ifndef OUTPUT_TARGET_H
#define OUTPUT_TARGET_H

#include <string>
#include <sys/stat.h>
#include <vector>

enum class output_kind {
	new_file, // nothing there yet: created, atomically
	regular,  // a regular file: replaced atomically, every attribute kept
	in_place, // a regular file a new one cannot replace as the same file (more
		  // names, sysfs and the like, a mount point, an unwritable directory,
		  // an owner or group the writer cannot give): truncated and written
	special,  // a character or block device or a FIFO: written in place (a socket: refused)
	own_fd,   // -, /dev/stdout, /dev/fd/N, /proc/self/fd/N: the tool's own descriptor N
};

struct output_target {
	std::string path;   // as given, for messages
	std::string target; // the node written: path with every symbolic link followed
	output_kind kind = output_kind::new_file;
	int fd = -1;            // own_fd: the descriptor
	struct stat st = {};    // regular, in_place, special: the node as found
};

// Follows the links of path (relative ones from the link's own directory)
// and says what is there. A directory, a loop of links, a descriptor that is
// not open for writing or is another process's, another user's link or file
// in a shared sticky directory is a tool_error naming path.
output_target resolve_output(const std::string &path);

// That the target can be written, before any work is done, so a bad path is
// reported first and alone. Creates and opens nothing.
void check_output(const std::string &path);

// Writes bytes to the target as resolved now. A temporary file, beside the
// target, exists only inside this call: it is removed on any failure and on
// any catchable terminating signal (after which the signal takes its usual
// course).
// Throws tool_error naming path.
void write_output(const std::string &path, const std::vector<unsigned char> &bytes);

#endif
