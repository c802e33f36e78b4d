# The demo's two surfaces (twosurf.toml: a cylinder and a helicoid, 50 x 50
# patches each) drawn by gnuplot's pm3d at 1920 x 1080, with depth ordering:
# the peer that figure_peers.sh times against `surfkit render`.
#   gnuplot -e "out='OUT.png'" bench/figure_gnuplot.gp
if (!exists("out")) out = "gnuplot.png"
set terminal pngcairo size 1920,1080
set output out
set parametric
set isosamples 51, 51
set samples 51, 51
set pm3d depthorder
set style fill solid
unset colorbox
set view 60, 30
splot [-3.14:3.14][-7:7] 3*cos(u), 3*sin(u), v with pm3d fillcolor rgb "#c8322d" notitle, \
      [-7:7][-7:7] v*cos(u), v*sin(u), u with pm3d fillcolor rgb "#1fa5b0" notitle
