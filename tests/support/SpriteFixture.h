#pragma once

#include "core/bmp/Bitmap.h"
#include "core/bmp/Bmp.h"

#include "TempFolder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A program folder in a temporary directory, with puppy_f/, puppy_m/ and an item folder
// kleid/, each holding small bitmaps and a liste.txt written by the test.
struct SpriteFixture {
    TempFolder dir{"zarvel-sprites"};
    std::string root = dir.folder();
    std::string programFile = root + "zarvel";
    std::string female = root + "puppy_f/";
    std::string male = root + "puppy_m/";
    std::string items = root + "kleid/";

    SpriteFixture()
    {
        for (const std::string& folder : {female, male, items})
            std::filesystem::create_directories(folder);
    }

    static void writeText(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    static std::string readText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Appends one anchor block to a folder's liste.txt.
    static void addAnchors(const std::string& folder, const std::string& key, int cx, int cy)
    {
        std::ofstream(folder + "liste.txt", std::ios::binary | std::ios::app)
            << key << "\r\nCenterX: " << cx << "\r\nCenterY: " << cy << "\r\n";
    }

    // A bitmap of the given size filled with one colour, in 24 bits unless a format is given.
    static zarvel::core::Bitmap solid(int width, int height, zarvel::core::TColor color)
    {
        zarvel::core::PixelFormat format;
        format.bitsPerPixel = 24;
        zarvel::core::Bitmap bitmap(width, height, format);
        bitmap.fillRect(0, 0, width, height, color);
        return bitmap;
    }

    static void write(const zarvel::core::Bitmap& bitmap, const std::string& path)
    {
        zarvel::core::writeBmpFile(bitmap, path);
    }
};
