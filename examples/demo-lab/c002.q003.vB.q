<div class="question">3. Как называется ток, выше которого в лазерном диоде начинается вынужденное излучение? Впишите одно слово.</div>
<div class="answers">
<input type="text" name="q3" size="20"> ток
</div>
<!--END-->
q3=пороговый
