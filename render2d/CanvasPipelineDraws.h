#pragma once

#include "render2d/CanvasPipelines.h"

#include <vector>

namespace VRO {

// A pipeline of the canvas with the bindings one of its draws takes.
struct CanvasPipelineDraw
{
    QRhiGraphicsPipeline *pipeline = nullptr;
    QRhiShaderResourceBindings *bindings = nullptr;
};

// Every pipeline of `p` once, as a warm-up draws them: those without a
// picture with the bindings the canvas gives them, the picture quad with
// `linearPicture` and both composites with `nearestPicture`. A pipeline or
// bindings missing leaves its entry out.
inline std::vector<CanvasPipelineDraw> everyCanvasPipeline(const CanvasPipelines &p,
                                                           QRhiShaderResourceBindings *linearPicture,
                                                           QRhiShaderResourceBindings *nearestPicture)
{
    const CanvasPipelineDraw all[] = {
        {p.fillStencil, p.sharedBindings},      {p.cover, p.sharedBindings},
        {p.stroke, p.sharedBindings},           {p.fillOpaque, p.depthBindings},
        {p.strokeOpaque, p.depthBindings},      {p.fillBlended, p.depthBindings},
        {p.strokeBlended, p.depthBindings},     {p.fillDepthPrepass, p.depthBindings},
        {p.strokeInstanced, p.depthBindings},   {p.texQuad, linearPicture},
        {p.composite, nearestPicture},          {p.compositeReset, nearestPicture},
    };
    std::vector<CanvasPipelineDraw> draws;
    for (const CanvasPipelineDraw &d : all)
        if (d.pipeline && d.bindings)
            draws.push_back(d);
    return draws;
}

} // namespace VRO
