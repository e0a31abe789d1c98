// Hands a renderer the rows of a page, band by band, as runs of plane rows.
#ifndef RENDER_IRASTERDATASOURCE_H
#define RENDER_IRASTERDATASOURCE_H

#include <raster/ARasterBandRef.h>

#include <vector>

class IRasterDataSourceSetup;

class IRasterDataSource {
public:
    virtual ~IRasterDataSource() = default;

    // The runs of the next band (possibly none). The list and the rows it
    // points to stay valid until the next call.
    virtual const std::vector<ARasterBandRef>* GetBandRef() = 0;
    // The page's last band has been taken.
    virtual bool IsLastBand() const = 0;
    // Prepares the next page of the setup (null keeps the previous setup);
    // false when the raster has no further page.
    virtual bool StartPage(IRasterDataSourceSetup* setup) = 0;
    // Drains what is left of the page unless cancelled.
    virtual void EndPage(bool cancelled) = 0;
};

#endif
