// A private temporary folder that is removed with everything in it when the
// object goes; used to give a plug-in copy its own configuration file.
#pragma once

#include <string>
#include <vector>

namespace host {

class TempFolder {
public:
    // Creates a new folder only this user can enter; false with the reason
    // in error when that fails.
    bool create(std::string& error);
    ~TempFolder();

    const std::string& path() const { return path_; }
    // Copies source into the folder under name (a plain file name).
    bool copyIn(const std::string& source, const std::string& name, std::string& error);
    std::string pathOf(const std::string& name) const;

private:
    std::string path_;
    std::vector<std::string> files_;
};

// The last path component, after '/' or (on Windows) '\'.
std::string fileNameOf(const std::string& path);

}  // namespace host
