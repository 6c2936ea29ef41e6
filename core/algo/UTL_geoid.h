#pragma once

// The planet sphere and the reference point of the local flat frame. The frame's origin is the
// reference point on the surface, +x east, +y up, +z south; the sphere's centre lies at (0, -radius, 0).
// A plain record: whoever owns it fills it, readers only read.
struct UTL_geoid
{
    double radius = 0;      // sphere radius
    double ref_lon_rad = 0; // reference longitude, radians
    double sin_ref_lat = 0; // sine of the reference latitude
    double cos_ref_lat = 1; // cosine of the reference latitude
    float ref_lon_deg = 0;  // reference longitude, degrees
};
